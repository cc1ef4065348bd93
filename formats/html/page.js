// The interactive view of one graph: the page that the HTML export writes
// holds this script, bundled with sigma.js and graphology, and the graph's
// data; nothing is fetched when it is opened.
//
// The data: a JSON header (element "graph-header") that names every column
// of the nodes and arcs under the vocabulary's names, with the palette; each
// column is either one constant value or a little-endian typed array in
// base64 (its own element); the names are UTF-8 joined by newlines.
import Graph from "graphology";
import FA2Layout from "graphology-layout-forceatlas2/worker";
import forceAtlas2 from "graphology-layout-forceatlas2";
import Sigma from "sigma";
import { EdgeArrowProgram, EdgeLineProgram, EdgeRectangleProgram } from "sigma/rendering";

const dimmed = "#d8d8d8";
const selectedColour = "#ff8800";

function base64Bytes(text) {
  if (typeof Uint8Array.fromBase64 === "function") return Uint8Array.fromBase64(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

function elementBytes(id) {
  return base64Bytes(document.getElementById(id).textContent.replace(/\s+/g, ""));
}

const arrayTypes = { i8: Int8Array, i16: Int16Array, i32: Int32Array, f64: Float64Array };

// A column, from its entry in the page's header: value(i) of element i.
function column(entry) {
  if (entry.data === undefined) {
    const v = entry.constant;
    return { entry, value: () => v };
  }
  const bytes = elementBytes(entry.data);
  const Type = arrayTypes[entry.type];
  const array = new Type(bytes.buffer, bytes.byteOffset, bytes.byteLength / Type.BYTES_PER_ELEMENT);
  return { entry, value: (i) => array[i] };
}

function names(id, count) {
  if (count === 0) return [];
  const text = new TextDecoder().decode(elementBytes(id));
  const list = text.split("\n");
  list.length = count;
  return list;
}

function realText(v) {
  if (Number.isNaN(v)) return "NaN";
  if (v === Infinity) return "Infinity";
  if (v === -Infinity) return "-Infinity";
  return String(v);
}

class Table {
  constructor(part, count, nameId) {
    this.count = count;
    this.names = names(nameId, count);
    this.columns = {};
    for (const entry of part.columns) this.columns[entry.name] = column(entry);
    this.attributes = part.attributes;  // every attribute by name, in the writers' order
  }
  value(name, i) {
    return this.columns[name].value(i);
  }
}

function colourOf(header, number) {
  const n = header.palette.length;
  return header.palette[((number % n) + n) % n].rgb;
}

function byId(id) {
  return document.getElementById(id);
}

function text(tag, content, className) {
  const e = document.createElement(tag);
  e.textContent = content;
  if (className) e.className = className;
  return e;
}

const marks = [];
function mark(what) {
  marks.push([what, performance.now()]);
}

function main() {
  mark("start");
  const header = JSON.parse(byId("graph-header").textContent);
  const graphName = new TextDecoder().decode(elementBytes("graph-name"));
  const nodes = new Table(header.nodes, header.nodes.count, "node-names");
  const arcs = new Table(header.arcs, header.arcs.count, "arc-names");
  const defaults = header.defaults;
  const directed = header.directed !== 0;
  // Above these many arcs, single lines without arrowheads or hovering, and
  // (above the second) none while the view is dragged: drawn by a software
  // renderer, thick lines of a large graph take seconds a frame.
  const large = arcs.count > header.limits.detailedArcs;
  const hideOnMove = arcs.count > header.limits.arcsWhileMoving;

  document.title = graphName;
  byId("title").textContent = graphName;
  byId("counts").textContent = `${nodes.count} nodes, ${arcs.count} ${directed ? "arcs" : "edges"}`;

  // Positions: the stored ones, unless every node stands at one place.
  let placed = false;
  for (let i = 1; i < nodes.count && !placed; ++i) {
    placed = nodes.value("x", i) !== nodes.value("x", 0) || nodes.value("y", i) !== nodes.value("y", 0);
  }
  mark("decoded");
  const graph = new Graph({ multi: true, type: directed ? "directed" : "undirected", allowSelfLoops: true });
  // The loops below run 10^5 and 10^6 times: their columns, colours and keys
  // are looked up once.
  const colours = header.palette.map((p) => p.rgb);
  const colourOfNumber = (c) => colours[((c % colours.length) + colours.length) % colours.length];
  const keys = [];
  for (let i = 0; i < nodes.count; ++i) keys.push(String(i));
  const [nx, ny, nc, nd] = ["x", "y", "color", "diameter"].map((name) => nodes.columns[name].value);
  const defaultDiameter = defaults.default_node_diameter, defaultWidth = defaults.default_arc_width;
  const side = Math.sqrt(Math.max(1, nodes.count)) * 70;
  for (let i = 0; i < nodes.count; ++i) {
    const angle = (2 * Math.PI * i) / Math.max(1, nodes.count);
    const d = nd(i);
    graph.addNode(keys[i], {
      x: placed ? nx(i) : side * Math.cos(angle) + (i % 7) * 3,
      // Stored y grows downwards; the view's grows upwards.
      y: placed ? -ny(i) : side * Math.sin(angle) + (i % 11) * 3,
      size: (d > 0 ? d : defaultDiameter) / 2,
      color: colourOfNumber(nc(i)),
      label: nodes.names[i],
    });
  }
  const [tail, head, ac, aw] = ["tail", "head", "color", "width"].map((name) => arcs.columns[name].value);
  for (let i = 0; i < arcs.count; ++i) {
    const w = aw(i);
    graph.addEdgeWithKey(String(i), keys[tail(i) - 1], keys[head(i) - 1], {
      size: w > 0 ? w : defaultWidth,
      color: colourOfNumber(ac(i)),
    });
  }
  mark("graph built");
  // What is selected, hovered and found: the reducers draw from these.
  const state = { selected: null, neighbours: new Set(), hovered: null, found: null };
  const container = byId("view");
  const renderer = new Sigma(graph, container, {
    // Stored positions: sizes in the file's units, growing with the zoom.
    // Laid out in the page, the units are the layout's: sizes in pixels.
    ...(placed ? { itemSizesReference: "positions", zoomToSizeRatioFunction: (ratio) => ratio } : {}),
    // Arrowheads up to the limit; beyond it, where they would be specks,
    // single lines that draw fastest.
    defaultEdgeType: directed && !large ? "arrow" : "line",
    edgeProgramClasses: {
      arrow: EdgeArrowProgram,
      line: large ? EdgeLineProgram : EdgeRectangleProgram,
    },
    hideEdgesOnMove: hideOnMove,
    hideLabelsOnMove: hideOnMove,
    enableEdgeEvents: !large,
    stagePadding: 40,
    labelRenderedSizeThreshold: 6,
    labelDensity: 0.5,
    minCameraRatio: 0.0005,
    maxCameraRatio: 20,
    zIndex: true,
    nodeReducer: (key, data) => {
      if (state.selected === null && state.found === null) return data;
      const out = { ...data };
      if (key === state.selected || key === state.found) {
        out.highlighted = true;
        out.zIndex = 2;
        if (key === state.found) out.color = selectedColour;
      } else if (state.neighbours.has(key)) {
        out.highlighted = true;
        out.zIndex = 1;
      } else if (state.selected !== null) {
        out.color = dimmed;
        out.label = "";
        out.zIndex = 0;
      }
      return out;
    },
    edgeReducer: (key, data) => {
      if (state.selected === null) return data;
      const ends = graph.extremities(key);
      if (ends[0] === state.selected || ends[1] === state.selected) return { ...data, zIndex: 1 };
      return { ...data, color: dimmed, zIndex: 0 };
    },
  });
  const camera = renderer.getCamera();
  mark("renderer made");

  // The tooltip: every field of the hovered node or arc by its name.
  const tip = byId("tooltip");
  const showTip = (table, i, event, ends) => {
    tip.replaceChildren();
    const rows = document.createElement("table");
    const row = (key, value) => {
      const tr = document.createElement("tr");
      tr.append(text("th", key), text("td", value));
      rows.append(tr);
    };
    for (const a of table.attributes) {
      if (a.name === "name") row(a.name, table.names[i]);
      else if (a.name === "fill") row(a.name, colourOf(header, table.value("color", i)));
      else if (a.kind === "real") row(a.name, realText(table.value(a.name, i)));
      else row(a.name, String(table.value(a.name, i)));
      if (a.name === "name" && ends) row(ends[0], ends[1]);
    }
    tip.append(rows);
    tip.hidden = false;
    const bounds = container.getBoundingClientRect();
    tip.style.left = `${Math.min(event.x + 14, bounds.width - tip.offsetWidth - 4)}px`;
    tip.style.top = `${Math.min(event.y + 14, bounds.height - tip.offsetHeight - 4)}px`;
  };
  renderer.on("enterNode", ({ node, event }) => {
    state.hovered = node;
    showTip(nodes, Number(node), event);
  });
  renderer.on("leaveNode", () => {
    state.hovered = null;
    tip.hidden = true;
  });
  renderer.on("enterEdge", ({ edge, event }) => {
    const i = Number(edge);
    const tail = nodes.names[arcs.value("tail", i) - 1], head = nodes.names[arcs.value("head", i) - 1];
    showTip(arcs, i, event, ["ends", `${tail} ${directed ? "→" : "–"} ${head}`]);
  });
  renderer.on("leaveEdge", () => {
    tip.hidden = true;
  });

  // Click: the node and its neighbours stand out, the rest is dimmed.
  const select = (key) => {
    state.selected = key;
    state.neighbours = new Set(key === null ? [] : graph.neighbors(key));
    byId("selection").textContent =
      key === null ? "" : `${nodes.names[Number(key)]}: ${state.neighbours.size} neighbours`;
    renderer.refresh({ skipIndexation: true });
  };
  renderer.on("clickNode", ({ node }) => select(node));
  renderer.on("clickStage", () => {
    state.found = null;
    select(null);
  });

  // Search by name: a name that begins with the text, else one that holds it.
  const search = byId("search");
  const matches = byId("matches");
  const lowerNames = nodes.names.map((n) => n.toLowerCase());
  const find = (query, limit) => {
    const q = query.toLowerCase();
    const out = [];
    if (q === "") return out;
    for (let i = 0; i < lowerNames.length && out.length < limit; ++i) if (lowerNames[i].startsWith(q)) out.push(i);
    for (let i = 0; i < lowerNames.length && out.length < limit; ++i) {
      if (!lowerNames[i].startsWith(q) && lowerNames[i].includes(q)) out.push(i);
    }
    return out;
  };
  const flyTo = (i) => {
    const key = String(i);
    state.found = key;
    select(key);
    const d = renderer.getNodeDisplayData(key);
    camera.animate({ x: d.x, y: d.y, ratio: Math.min(camera.ratio, 0.15) }, { duration: 500 });
  };
  search.addEventListener("input", () => {
    matches.replaceChildren();
    for (const i of find(search.value, 8)) {
      const option = text("li", nodes.names[i]);
      option.addEventListener("click", () => {
        search.value = nodes.names[i];
        matches.replaceChildren();
        flyTo(i);
      });
      matches.append(option);
    }
  });
  search.addEventListener("keydown", (event) => {
    if (event.key !== "Enter") return;
    const found = find(search.value, 1);
    matches.replaceChildren();
    if (found.length > 0) flyTo(found[0]);
    else byId("selection").textContent = `no node named "${search.value}"`;
  });

  // Keys: arrows pan, + and - zoom, 0 fits the graph.
  const fit = () => camera.animatedReset({ duration: 300 });
  byId("fit").addEventListener("click", fit);
  container.tabIndex = 0;
  container.addEventListener("keydown", (event) => {
    const step = 0.1 * camera.ratio;
    const moves = {
      ArrowLeft: { x: camera.x - step },
      ArrowRight: { x: camera.x + step },
      ArrowUp: { y: camera.y + step },
      ArrowDown: { y: camera.y - step },
    };
    if (moves[event.key]) camera.setState(moves[event.key]);
    else if (event.key === "+" || event.key === "=") camera.animatedZoom({ duration: 150 });
    else if (event.key === "-") camera.animatedUnzoom({ duration: 150 });
    else if (event.key === "0") fit();
    else return;
    event.preventDefault();
  });

  // The legend: the node types and the colours in use, with their counts.
  const legend = byId("legend");
  const typeNames = header.types;
  const typeCounts = new Map(), colourCounts = new Map();
  for (let i = 0; i < nodes.count; ++i) {
    const t = nodes.value("type", i);
    typeCounts.set(t, (typeCounts.get(t) || 0) + 1);
    const n = header.palette.length, c = ((nodes.value("color", i) % n) + n) % n;
    colourCounts.set(c, (colourCounts.get(c) || 0) + 1);
  }
  for (const [t, count] of [...typeCounts].sort((a, b) => a[0] - b[0])) {
    legend.append(text("li", `type ${t} (${typeNames[t] ?? "other"}): ${count}`));
  }
  for (const [c, count] of [...colourCounts].sort((a, b) => a[0] - b[0])) {
    const li = text("li", `${header.palette[c].name}: ${count}`);
    const swatch = text("span", "", "swatch");
    swatch.style.background = header.palette[c].rgb;
    li.prepend(swatch);
    legend.append(li);
  }

  // A graph without positions: ForceAtlas2 in a worker until stopped.
  const stop = byId("layout");
  if (!placed && nodes.count > 1) {
    const layout = new FA2Layout(graph, { settings: forceAtlas2.inferSettings(graph) });
    layout.start();
    stop.hidden = false;
    stop.addEventListener("click", () => {
      if (layout.isRunning()) {
        layout.stop();
        stop.textContent = "go on laying out";
      } else {
        layout.start();
        stop.textContent = "stop layout";
      }
    });
  }

  // For the page's tests and benchmarks: the renderer, the node of a name,
  // and the first frame's time.
  window.graphfileView = {
    renderer,
    graph,
    state,
    nodeOf: (name) => String(nodes.names.indexOf(name)),
    placed,
    marks,
  };
  // The renderer drew the graph when it was made: the frame after this one
  // shows it.
  requestAnimationFrame(() => {
    window.graphfileView.firstFrame = performance.now();
    document.body.dataset.state = "drawn";
  });
}

try {
  main();
} catch (error) {
  document.body.dataset.state = "failed";
  byId("selection").textContent = `this page could not show the graph: ${error}`;
  throw error;
}
