// Builds the page that the HTML export writes: the script bundled by
// esbuild with its libraries, and the style, put into page.html, then cut at
// the place of the graph's data into the two texts of a C++ source file.
//   node build.mjs OUT.cpp NODE_MODULES
// NODE_MODULES is where `npm ci` installed the packages of package-lock.json
// (the build tree, so that the source tree stays clean).
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const [out, nodeModules] = process.argv.slice(2);
const { build } = createRequire(join(resolve(nodeModules), "resolve.js"))("esbuild");
const bundled = await build({
  entryPoints: [join(here, "page.js")],
  bundle: true,
  minify: true,
  format: "iife",
  target: "es2020",
  legalComments: "eof",
  write: false,
  logLevel: "warning",
  nodePaths: [nodeModules],
});
const script = bundled.outputFiles[0].text;
if (/<\/script/i.test(script) || script.includes("<!--")) throw new Error("the bundle holds text that ends a script element");
const css = readFileSync(join(here, "page.css"), "utf8");
const page = readFileSync(join(here, "page.html"), "utf8").replace("/*style*/", () => css).replace("//script", () => script);
const [head, tail] = page.split("<!--data-->\n");
if (tail === undefined) throw new Error("page.html has no place for the data");

// The text as C++ string literals of at most 4000 bytes each (below the
// length every compiler must take, so that none warns), every byte that is
// not plain printable ASCII written as a three-digit octal escape.
function pieces(text) {
  const bytes = Buffer.from(text, "utf8");
  const out = [];
  let line = "";
  let length = 0;
  for (const b of bytes) {
    let piece;
    if (b === 0x22) piece = '\\"';
    else if (b === 0x5c) piece = "\\\\";
    else if (b === 0x3f) piece = "\\?";
    else if (b >= 0x20 && b < 0x7f) piece = String.fromCharCode(b);
    else piece = "\\" + b.toString(8).padStart(3, "0");
    line += piece;
    if (++length >= 4000) {
      out.push(`    "${line}"sv,`);
      line = "";
      length = 0;
    }
  }
  if (line !== "" || out.length === 0) out.push(`    "${line}"sv,`);
  return out.join("\n");
}
writeFileSync(
  out,
  `// Made by formats/html/build.mjs from page.html, page.css, page.js and their
// libraries; not to be edited.
#include "formats/html_page.h"

namespace gfformats {
namespace {
using std::string_view_literals::operator""sv;
constexpr std::string_view head[] = {
${pieces(head)}
};
constexpr std::string_view tail[] = {
${pieces(tail)}
};
}  // namespace

const std::span<const std::string_view> html_page_head(head);
const std::span<const std::string_view> html_page_tail(tail);

}  // namespace gfformats
`,
);
