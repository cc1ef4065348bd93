// The HTML export's benchmark: for generated graphs of 10^3, 10^4 and 10^5
// nodes (ten arcs a node), the export's time and the page's size, then in
// headless Chromium the time to the first frame and the frame time while
// panning, both by moving the camera a step each frame (every arc drawn)
// and by dragging with the mouse (the page hides the arcs while a graph of
// more than 200000 arcs is dragged).  With --cytoscape, the same 10^5-node
// graph drawn by Cytoscape.js (canvas and WebGL renderers) beside sigma.js:
// the measurement the page's choice of renderer stands on.
//   node bench/html_bench.mjs GRAPHFILE NODE_MODULES [--cytoscape] [--sizes 1000,10000,100000]
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const [graphfile, nodeModules, ...rest] = process.argv.slice(2);
const require = createRequire(join(resolve(nodeModules), "resolve.js"));
const { chromium } = require("playwright-core");
const withCytoscape = rest.includes("--cytoscape");
const sizesAt = rest.indexOf("--sizes");
const sizes = sizesAt >= 0 ? rest[sizesAt + 1].split(",").map(Number) : [1000, 10000, 100000];
const browserPath = process.env.GRAPHFILE_CHROMIUM || "/usr/bin/chromium";
const scratch = mkdtempSync(join(tmpdir(), "graphfile-html-bench-"));
const viewport = { width: 1280, height: 800 };

function seconds(f) {
  const start = process.hrtime.bigint();
  f();
  return Number(process.hrtime.bigint() - start) / 1e9;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Frames while the camera moves a step each frame, in the page.
const cameraPan = async (page, step) =>
  page.evaluate(
    (step) =>
      new Promise((done) => {
        const times = [];
        const { move, frames } = window.benchPan;
        const tick = (t) => {
          times.push(t);
          if (times.length > frames) {
            const gaps = times.slice(1).map((v, i) => v - times[i]);
            done(gaps.reduce((a, b) => a + b, 0) / gaps.length);
            return;
          }
          move(step);
          requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);
      }),
    step,
  );

// Frames while the mouse drags across the view.
async function dragPan(page) {
  await page.evaluate(() => {
    window.benchFrames = [];
    const tick = (t) => {
      window.benchFrames.push(t);
      if (window.benchFrames.length < 100000) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  await page.mouse.move(640, 450);
  await page.mouse.down();
  await page.mouse.move(300, 350, { steps: 30 });
  await page.mouse.move(900, 500, { steps: 30 });
  await page.mouse.up();
  const frames = await page.evaluate(() => {
    const f = window.benchFrames;
    window.benchFrames = [0];
    return f;
  });
  const gaps = frames.slice(1).map((v, i) => v - frames[i]);
  return gaps.reduce((a, b) => a + b, 0) / gaps.length;
}

async function measurePage(browser, url, setup) {
  const page = await browser.newPage({ viewport });
  try {
    return await measureOpen(page, url, setup);
  } finally {
    await page.close();
  }
}

async function measureOpen(page, url, setup) {
  await page.goto(url, { waitUntil: "commit", timeout: 120000 });
  await page.waitForFunction(setup.ready, null, { timeout: 120000, polling: 200 });
  const first = await page.evaluate(setup.firstFrame);
  await page.evaluate(setup.pan);
  await page.waitForTimeout(300);
  const camera = await cameraPan(page, 0.002);
  const drag = setup.drag ? await dragPan(page) : NaN;
  return { first, camera, drag };
}

const sigmaSetup = {
  ready: () => document.body.dataset.state === "drawn",
  firstFrame: () => window.graphfileView.firstFrame,
  pan: () => {
    const camera = window.graphfileView.renderer.getCamera();
    window.benchPan = { frames: 20, move: (step) => camera.setState({ x: camera.x + step }) };
  },
  drag: true,
};

const browser = await chromium.launch({
  executablePath: browserPath,
  args: ["--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run"],
});
const renderer = await (async () => {
  const page = await browser.newPage();
  const r = await page.evaluate(() => {
    const gl = document.createElement("canvas").getContext("webgl2");
    return gl ? gl.getParameter(gl.getExtension("WEBGL_debug_renderer_info").UNMASKED_RENDERER_WEBGL) : "none";
  });
  await page.close();
  return r;
})();
console.log(`Chromium ${browser.version()}, WebGL: ${renderer}`);
console.log("| nodes | arcs | export (s) | page (MB) | first frame (s) | camera pan (ms/frame) | drag (ms/frame) |");
console.log("|---:|---:|---:|---:|---:|---:|---:|");
for (const nodes of sizes) {
  const arcs = nodes * 10;
  const graph = join(scratch, `g${nodes}.graph`), html = join(scratch, `g${nodes}.html`);
  execFileSync(graphfile, ["generate", "-n", String(nodes), "-a", String(arcs), graph]);
  const exportTimes = [1, 2, 3].map(() => seconds(() => execFileSync(graphfile, ["export", "-q", graph, html])));
  const size = statSync(html).size / 1e6;
  const m = await measurePage(browser, pathToFileURL(html).href, sigmaSetup);
  console.log(
    `| ${nodes} | ${arcs} | ${median(exportTimes).toFixed(2)} | ${size.toFixed(1)} | ${(m.first / 1000).toFixed(2)} | ` +
      `${m.camera.toFixed(1)} | ${m.drag.toFixed(1)} |`,
  );
}

if (withCytoscape) {
  // The same graph for both: 10^5 nodes at their positions and 2 * 10^5
  // arcs, the most the canvas renderer takes in a bearable time.
  const nodes = 100000, arcs = 200000;
  const graph = join(scratch, "c.graph");
  execFileSync(graphfile, ["generate", "-n", String(nodes), "-a", String(arcs), graph]);
  execFileSync(graphfile, ["export", "-q", graph, join(scratch, "c.html")]);
  const json = JSON.parse(execFileSync(graphfile, ["export", "-q", "--to", "json", graph, "-"], { maxBuffer: 1 << 30 }));
  const library = readFileSync(require.resolve("cytoscape/dist/cytoscape.min.js"), "utf8");
  const elements = {
    nodes: json.nodes.map((n) => ({ data: { id: n.name, fill: n.fill, size: n.diameter }, position: { x: n.x, y: n.y } })),
    edges: json.links.map((l, i) => ({ data: { id: `e${i}`, source: l.source, target: l.target, fill: l.fill } })),
  };
  for (const webgl of [false, true]) {
    const page = `<!DOCTYPE html><html><body style="margin:0"><div id="cy" style="position:absolute;inset:0"></div>
<script>${library}</script><script>
const elements = ${JSON.stringify(elements)};
const cy = cytoscape({ container: document.getElementById("cy"), elements, layout: { name: "preset" },
  renderer: { name: "canvas", webgl: ${webgl} }, textureOnViewport: false, hideEdgesOnViewport: false,
  style: [{ selector: "node", style: { "background-color": "data(fill)", width: "data(size)", height: "data(size)" } },
          { selector: "edge", style: { "line-color": "data(fill)", width: 1 } }] });
cy.one("render", () => requestAnimationFrame(() => { window.firstFrame = performance.now(); }));
window.benchPan = { frames: 20, move: (step) => cy.panBy({ x: step * 1000, y: 0 }) };
</script></body></html>`;
    const file = join(scratch, `cytoscape-${webgl ? "webgl" : "canvas"}.html`);
    writeFileSync(file, page);
    const m = await measurePage(browser, pathToFileURL(file).href, {
      ready: () => window.firstFrame !== undefined,
      firstFrame: () => window.firstFrame,
      pan: () => {},
      drag: false,
    }).catch(() => null);
    if (m === null) {
      console.log(`Cytoscape.js ${webgl ? "WebGL" : "canvas"}, ${nodes} nodes, ${arcs} arcs: no first frame within 120 s`);
      continue;
    }
    console.log(`Cytoscape.js ${webgl ? "WebGL" : "canvas"}, ${nodes} nodes, ${arcs} arcs: first frame ` +
                `${(m.first / 1000).toFixed(2)} s, camera pan ${m.camera.toFixed(1)} ms/frame`);
  }
  const m = await measurePage(browser, pathToFileURL(join(scratch, "c.html")).href, sigmaSetup);
  console.log(`sigma.js (this page), ${nodes} nodes, ${arcs} arcs: first frame ${(m.first / 1000).toFixed(2)} s, ` +
              `camera pan ${m.camera.toFixed(1)} ms/frame, drag ${m.drag.toFixed(1)} ms/frame`);
}
await browser.close();
rmSync(scratch, { recursive: true, force: true });
