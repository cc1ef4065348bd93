// The HTML export's page in a real browser (headless Chromium driven by
// playwright-core): it opens without network, draws the nodes where and in
// the colours they are, the tooltip shows the fields the JSON export gives,
// the search flies to a name, a click picks a node and its neighbours, and a
// graph without positions is laid out until stopped.
//   node page_test.mjs GRAPHFILE SAMPLES OUT NODE_MODULES
// Exits 77 (skipped) with a line that says why when no browser can start.
// The browser is GRAPHFILE_CHROMIUM, else chromium (or chromium-browser,
// google-chrome) on PATH.  Screenshots are left in OUT.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { delimiter, join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const [graphfile, samples, out, nodeModules] = process.argv.slice(2);
const { chromium } = createRequire(join(resolve(nodeModules), "resolve.js"))("playwright-core");
mkdirSync(out, { recursive: true });

function findBrowser() {
  if (process.env.GRAPHFILE_CHROMIUM) return process.env.GRAPHFILE_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(delimiter)) {
    for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
      if (dir && existsSync(join(dir, name))) return join(dir, name);
    }
  }
  return null;
}

function run(...args) {
  return execFileSync(graphfile, args, { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
}

// The page of a .graph file, and the JSON export's nodes and links by name:
// what the tooltip must say.
function exported(graphPath, stem) {
  const html = join(out, `${stem}.html`);
  run("export", "-q", graphPath, html);
  const json = JSON.parse(run("export", "-q", "--to", "json", graphPath, "-"));
  return { url: pathToFileURL(html).href, nodes: new Map(json.nodes.map((n) => [n.name, n])), links: json.links };
}

const browserPath = findBrowser();
if (browserPath === null) {
  console.log("SKIP: no browser: set GRAPHFILE_CHROMIUM or put chromium on PATH");
  process.exit(77);
}
let browser;
try {
  // Playwright passes --no-sandbox itself; these keep Chromium from reaching
  // for the network at start.
  browser = await chromium.launch({
    executablePath: browserPath,
    args: ["--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run"],
  });
} catch (error) {
  console.log(`SKIP: ${browserPath} could not start: ${String(error.message).split("\n")[0]}`);
  process.exit(77);
}

const viewport = { width: 1000, height: 700 };

// Opens a page; every request to the network is refused and counted.
async function open(url) {
  const page = await browser.newPage({ viewport });
  const errors = [], requests = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.route(/^(https?|wss?|ftp):/, (route) => {
    requests.push(route.request().url());
    return route.abort();
  });
  await page.goto(url);
  await page.waitForSelector("body[data-state=drawn]", { state: "attached", timeout: 60000 });
  return { page, errors, requests };
}

// Where a node is on the screen, and whether the canvas shows there (not the
// legend or a label's box).
async function where(page, name) {
  return page.evaluate((n) => {
    const v = window.graphfileView;
    const key = v.nodeOf(n);
    const p = v.renderer.graphToViewport(v.graph.getNodeAttributes(key));
    const box = document.getElementById("view").getBoundingClientRect();
    const x = p.x + box.left, y = p.y + box.top;
    return { x, y, onCanvas: document.elementFromPoint(x, y)?.tagName === "CANVAS", centre: { x: box.left + box.width / 2, y: box.top + box.height / 2 } };
  }, name);
}

// The colour of screen pixels, read from a screenshot drawn into a canvas.
async function pixels(page, points) {
  const shot = await page.screenshot();
  const reader = await browser.newPage({ viewport });
  const colours = await reader.evaluate(
    async ({ png, points }) => {
      const image = new Image();
      image.src = `data:image/png;base64,${png}`;
      await image.decode();
      const canvas = document.createElement("canvas");
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0);
      return points.map(({ x, y }) => Array.from(context.getImageData(Math.round(x), Math.round(y), 1, 1).data.slice(0, 3)));
    },
    { png: shot.toString("base64"), points },
  );
  await reader.close();
  return colours;
}

function rgb(hex) {
  return [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
}

function near(a, b, tolerance = 40) {
  return a.every((v, i) => Math.abs(v - b[i]) <= tolerance);
}

async function tooltip(page) {
  await page.waitForSelector("#tooltip:not([hidden])", { timeout: 5000 });
  return page.$$eval("#tooltip tr", (rows) => rows.map((r) => [r.cells[0].textContent, r.cells[1].textContent]));
}

// Every row but the ends against the JSON export's element.
function sameFields(rows, element, what) {
  const keys = Object.keys(element).filter((k) => !["id", "source", "target", "key"].includes(k));
  assert.deepEqual(rows.map(([k]) => k).filter((k) => k !== "ends").sort(), keys.sort(), `${what}: the tooltip's fields`);
  for (const [key, value] of rows) {
    if (key === "ends") continue;
    const expected = element[key];
    if (typeof expected === "number") assert.equal(Number(value), expected, `${what}: ${key}`);
    else assert.equal(value, String(expected), `${what}: ${key}`);
  }
}

async function fit(page) {
  await page.click("#fit");
  await page.waitForTimeout(500);
}

const checks = [];
async function check(name, body) {
  try {
    await body();
    checks.push(`ok ${name}`);
  } catch (error) {
    checks.push(`FAILED ${name}: ${error.message}`);
  }
}

// A directed graph with its positions.
{
  const graph = exported(join(samples, "transport.graph"), "transport");
  const { page, errors, requests } = await open(graph.url);
  await check("transport: nodes drawn in their colours", async () => {
    const names = [...graph.nodes.keys()];
    const places = await Promise.all(names.map((n) => where(page, n)));
    const shown = names.filter((_, i) => places[i].onCanvas);
    assert.ok(shown.length >= names.length - 2, `only ${shown.length} of ${names.length} nodes are on the canvas`);
    const colours = await pixels(page, places.filter((p) => p.onCanvas));
    shown.forEach((n, i) => {
      assert.ok(near(colours[i], rgb(graph.nodes.get(n).fill)), `${n} is ${colours[i]}, not ${graph.nodes.get(n).fill}`);
    });
  });
  await check("transport: a node's tooltip", async () => {
    const p = await where(page, "depot_west");
    await page.mouse.move(p.x, p.y);
    sameFields(await tooltip(page), graph.nodes.get("depot_west"), "depot_west");
    await page.mouse.move(5, 690);
    await page.waitForSelector("#tooltip[hidden]", { state: "attached", timeout: 5000 });
  });
  await check("transport: an arc's tooltip", async () => {
    const link = graph.links.find((l) => l.name === "west_hub");
    const a = await where(page, link.source), b = await where(page, link.target);
    await page.mouse.move((a.x + b.x) / 2, (a.y + b.y) / 2);
    const rows = await tooltip(page);
    sameFields(rows, link, "west_hub");
    assert.deepEqual(rows[1], ["ends", "depot_west → hub"]);
    await page.mouse.move(5, 690);
  });
  await page.screenshot({ path: join(out, "transport.png") });
  for (const [query, found] of [
    ["hu", "hub"],            // a prefix
    ["mill", "mill_north"],   // the first of two with the prefix
    ["EAST", "depot_east"],   // no prefix: a substring, in any case
  ]) {
    await check(`transport: search "${query}" flies to ${found}`, async () => {
      await fit(page);
      const before = await where(page, found);
      await page.fill("#search", query);
      await page.press("#search", "Enter");
      await page.waitForTimeout(900);
      const after = await where(page, found);
      assert.ok(Math.hypot(before.x - before.centre.x, before.y - before.centre.y) > 20, "already at the centre");
      assert.ok(Math.abs(after.x - after.centre.x) < 3 && Math.abs(after.y - after.centre.y) < 3,
                `${found} at ${after.x},${after.y}, not at the centre ${after.centre.x},${after.centre.y}`);
      assert.equal(await page.evaluate(() => window.graphfileView.state.found), await page.evaluate((n) => window.graphfileView.nodeOf(n), found));
    });
  }
  await check("transport: a click picks a node and its neighbours", async () => {
    await page.click("#view canvas:last-of-type", { position: { x: 5, y: 5 } });  // the stage: nothing picked
    await fit(page);
    const p = await where(page, "hub");
    await page.mouse.click(p.x, p.y);
    await page.waitForTimeout(200);
    const neighbours = ["depot_west", "depot_east", "store_a", "store_b", "store_c"];
    const others = ["mill_north", "mill_south"];
    assert.equal(await page.textContent("#selection"), "hub: 5 neighbours");
    const places = await Promise.all([...neighbours, ...others].map((n) => where(page, n)));
    const colours = await pixels(page, places);
    neighbours.forEach((n, i) => {
      if (places[i].onCanvas) assert.ok(near(colours[i], rgb(graph.nodes.get(n).fill)), `${n} is ${colours[i]}`);
    });
    others.forEach((n, j) => {
      const i = neighbours.length + j;
      if (places[i].onCanvas) assert.ok(near(colours[i], rgb("#d8d8d8"), 12), `${n} is ${colours[i]}, not dimmed`);
    });
    await page.screenshot({ path: join(out, "transport-selected.png") });
  });
  await check("transport: keys pan and zoom", async () => {
    await fit(page);
    const camera = () => page.evaluate(() => window.graphfileView.renderer.getCamera().getState());
    const start = await camera();
    await page.focus("#view");
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("+");
    await page.waitForTimeout(400);
    const moved = await camera();
    assert.ok(moved.x > start.x && moved.ratio < start.ratio, JSON.stringify({ start, moved }));
  });
  await check("transport: no network and no errors", async () => {
    assert.deepEqual(requests, []);
    assert.deepEqual(errors, []);
  });
  await page.close();
}

// A graph whose nodes all stand at one place is laid out until stopped.
{
  const json = JSON.parse(run("export", "-q", "--to", "json", join(samples, "campus.graph"), "-"));
  for (const n of json.nodes) n.x = n.y = 0;
  const jsonPath = join(out, "unplaced.json"), graphPath = join(out, "unplaced.graph");
  writeFileSync(jsonPath, JSON.stringify(json));
  run("import", "-q", jsonPath, graphPath);
  const graph = exported(graphPath, "unplaced");
  const { page, errors } = await open(graph.url);
  const positions = () => page.evaluate(() => window.graphfileView.graph.mapNodes((_, a) => [a.x, a.y]));
  await check("unplaced: laid out in the page, and stopped", async () => {
    assert.equal(await page.isVisible("#layout"), true);
    const first = await positions();
    await page.waitForTimeout(700);
    const later = await positions();
    assert.notDeepEqual(later, first, "the layout moved nothing");
    await page.click("#layout");
    await page.waitForTimeout(300);
    const stopped = await positions();
    await page.waitForTimeout(500);
    assert.deepEqual(await positions(), stopped, "nodes still move after stop");
    assert.equal(await page.textContent("#layout"), "go on laying out");
    assert.deepEqual(errors, []);
  });
  await page.screenshot({ path: join(out, "unplaced.png") });
  await page.close();
}

// The same graph laid out at export time by Graphviz (where the program
// draws): the page shows the positions it was given.
{
  const html = join(out, "neato.html");
  await check("unplaced: laid out by --layout neato at export time", async () => {
    try {
      run("export", "-q", "--layout", "neato", join(out, "unplaced.graph"), html);
    } catch (error) {
      if (String(error.stderr).includes("without Graphviz")) return;
      throw error;
    }
    const { page, errors } = await open(pathToFileURL(html).href);
    assert.equal(await page.evaluate(() => window.graphfileView.placed), true);
    assert.equal(await page.isVisible("#layout"), false);
    const xs = await page.evaluate(() => window.graphfileView.graph.mapNodes((_, a) => a.x));
    assert.equal(new Set(xs).size, xs.length, `positions ${xs}`);
    assert.deepEqual(errors, []);
    await page.close();
  });
}

// A graph without nodes opens too.
{
  const graph = exported(join(samples, "empty.graph"), "empty");
  await check("empty: opens", async () => {
    const { page, errors } = await open(graph.url);
    assert.equal(await page.textContent("#counts"), "0 nodes, 0 arcs");
    assert.deepEqual(errors, []);
    await page.close();
  });
}

await browser.close();
for (const line of checks) console.log(line);
console.log(`screenshots in ${out}`);
process.exit(checks.every((c) => c.startsWith("ok")) ? 0 : 1);
