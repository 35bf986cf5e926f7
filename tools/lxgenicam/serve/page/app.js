"use strict";
// The feature browser: the device's features from /api/features as a tree by category, a control
// for each kind, writes through PUT /api/features/NAME, and every change the server sees from
// /api/events. Each feature's row is [data-feature=NAME], its control [data-role=value] and its
// messages [data-role=error]. A device with a stream shows its latest frame (/api/frame.png) with
// the stream's statistics, started and stopped with /api/stream/start and /api/stream/stop.

const LEVELS = { Beginner: 0, Expert: 1, Guru: 2, Invisible: 3 };
const HIGHLIGHT_MS = 1500;
const REFRESH_MS = 2000;
const MAX_QUERY = 6000; // characters of names in one refresh, well within a request line

const state = {
  features: new Map(), // name -> the feature's JSON object
  rows: new Map(), // name -> its row
  onScreen: new Set(), // names of the rows in view
  selected: null,
};

const $ = (id) => document.getElementById(id);

function element(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attributes)) {
    if (key === "class") node.className = value;
    else if (key === "text") node.textContent = value;
    else node.setAttribute(key, value);
  }
  node.append(...children);
  return node;
}

// A request of the JSON interface: {ok, status, json}; a body that is no JSON gives json null.
async function api(method, path, body, contentType = "application/json") {
  const init = { method, headers: {} };
  if (body !== undefined) {
    init.body = body;
    init.headers["Content-Type"] = contentType;
  }
  let response;
  try {
    response = await fetch(path, init);
  } catch (error) {
    return { ok: false, status: 0, json: { error: "the server cannot be reached" } };
  }
  let json = null;
  try {
    json = await response.json();
  } catch (error) {
    json = null;
  }
  return { ok: response.ok, status: response.status, json };
}

function say(text, isError = false) {
  const message = $("message");
  message.textContent = text;
  message.classList.toggle("error", isError);
}

function level(feature) {
  return feature.visibility in LEVELS ? LEVELS[feature.visibility] : 0;
}

function hasFiniteRange(feature) {
  return typeof feature.min === "number" && typeof feature.max === "number" && feature.max > feature.min &&
    Number.isSafeInteger(Math.round(feature.min)) && Number.isSafeInteger(Math.round(feature.max));
}

// An integer the description shows in hexadecimal (Representation HexNumber).
function isHex(feature) {
  return feature.kind === "integer" && feature.representation === "HexNumber";
}

function shownValue(feature) {
  if (!("value" in feature)) return "";
  if (isHex(feature) && typeof feature.value === "number" && Number.isInteger(feature.value)) {
    const value = BigInt(feature.value);
    return (value < 0n ? "-0x" : "0x") + (value < 0n ? -value : value).toString(16).toUpperCase();
  }
  return String(feature.value);
}

// The decimal text of what is typed in a hexadecimal field ("0x1F", "1f", "-0x10"), or null.
function hexToDecimal(text) {
  const parts = /^(-?)(?:0x)?([0-9a-f]+)$/i.exec(text);
  if (!parts) return null;
  const value = BigInt("0x" + parts[2]);
  return (parts[1] ? -value : value).toString();
}

// ---- writing ----

// Each write of a row is numbered: only the answer to its latest write is shown.
const writes = new Map();

function nextWrite(name) {
  const number = (writes.get(name) || 0) + 1;
  writes.set(name, number);
  return number;
}

async function write(name, jsonValue) {
  const number = nextWrite(name);
  const result = await api("PUT", "api/features/" + encodeURIComponent(name), '{"value":' + jsonValue + "}");
  settle(name, result, number);
}

async function execute(name) {
  const row = state.rows.get(name);
  const button = row.querySelector("[data-role=value]");
  const status = row.querySelector("[data-role=status]");
  button.disabled = true;
  status.textContent = "running";
  const number = nextWrite(name);
  const result = await api("POST", "api/features/" + encodeURIComponent(name) + "/execute", "{}");
  settle(name, result, number);
  let feature = result.ok ? result.json : null;
  // A command the device carries out in the background is done when it says so.
  for (let tries = 0; feature && feature.done === false && tries < 50; ++tries) {
    await new Promise((resolve) => setTimeout(resolve, 200));
    const again = await api("GET", "api/features/" + encodeURIComponent(name));
    feature = again.ok ? again.json : null;
    if (feature) applyFeature(feature);
  }
  status.textContent = result.ok ? (feature && feature.done === false ? "still running" : "done") : "";
  if (result.ok) setTimeout(() => { status.textContent = ""; }, HIGHLIGHT_MS);
  button.disabled = !!(state.features.get(name) || {}).not_writable_because;
}

// Shows what came of a write: the feature as it is now, or the library's message beside it and
// the value the device still has.
async function settle(name, result, number) {
  const row = state.rows.get(name);
  if (!row || writes.get(name) !== number) return;
  const error = row.querySelector("[data-role=error]");
  if (result.ok) {
    error.textContent = "";
    applyFeature(result.json, true);
    return;
  }
  error.textContent = (result.json && result.json.error) || "the write failed (" + result.status + ")";
  const again = await api("GET", "api/features/" + encodeURIComponent(name));
  if (again.ok && writes.get(name) === number) applyFeature(again.json, false, true);
}

// ---- controls ----

function numberControl(feature) {
  const isInteger = feature.kind === "integer";
  const input = element("input", { type: "number", "data-role": "value" });
  const parts = [input];
  // A slider where the range is finite and the feature can be written at all.
  if (hasFiniteRange(feature) && feature.access !== "RO") {
    const slider = element("input", { type: "range", "data-role": "slider", tabindex: "-1" });
    slider.addEventListener("input", () => { input.value = slider.value; });
    slider.addEventListener("change", () => write(feature.name, slider.value));
    parts.unshift(slider);
  }
  if (isHex(feature)) input.classList.add("hex");
  input.addEventListener("change", () => {
    const text = input.value.trim();
    const hex = isHex(feature) ? hexToDecimal(text) : null;
    // Integers go as typed, so that those beyond a double's digits stay exact.
    if (hex !== null) write(feature.name, hex);
    else if (isHex(feature)) write(feature.name, JSON.stringify(text));
    else if (isInteger && /^-?\d+$/.test(text)) write(feature.name, text);
    else write(feature.name, JSON.stringify(text === "" ? null : Number(text)));
  });
  input.addEventListener("keydown", (event) => {
    if (event.key === "Escape") updateControl(state.rows.get(feature.name), state.features.get(feature.name), true);
  });
  return parts;
}

function createControl(feature) {
  switch (feature.kind) {
    case "integer":
    case "float":
      return numberControl(feature);
    case "enumeration": {
      const select = element("select", { "data-role": "value" });
      select.addEventListener("change", () => write(feature.name, JSON.stringify(select.value)));
      return [select];
    }
    case "boolean": {
      const box = element("input", { type: "checkbox", "data-role": "value" });
      box.addEventListener("change", () => write(feature.name, JSON.stringify(box.checked)));
      return [box];
    }
    case "command": {
      const button = element("button", { type: "button", "data-role": "value", text: "Execute" });
      button.addEventListener("click", () => execute(feature.name));
      return [button, element("span", { class: "status", "data-role": "status" })];
    }
    case "register":
    case "string": {
      const input = element("input", { type: "text", "data-role": "value", spellcheck: "false" });
      if (feature.kind === "register") input.classList.add("hex");
      input.addEventListener("change", () => write(feature.name, JSON.stringify(input.value)));
      return [input];
    }
    default:
      return [element("span", { class: "value", "data-role": "value" })];
  }
}

// Puts the feature's value, range and writability into its row's controls; a control being
// edited keeps what is typed unless forced.
function updateControl(row, feature, force = false) {
  const control = row.querySelector("[data-role=value]");
  const editing = !force && document.activeElement === control && control.tagName === "INPUT" &&
    control.type !== "checkbox";
  const locked = feature.not_writable_because !== "";
  control.disabled = locked && feature.kind !== "register" && feature.kind !== "string";
  if ("readOnly" in control) control.readOnly = locked;
  control.title = locked ? feature.not_writable_because : "";
  switch (feature.kind) {
    case "integer":
    case "float": {
      const slider = row.querySelector("[data-role=slider]");
      for (const input of slider ? [control, slider] : [control]) {
        if (typeof feature.min === "number") input.min = feature.min; else input.removeAttribute("min");
        if (typeof feature.max === "number") input.max = feature.max; else input.removeAttribute("max");
        input.step = typeof feature.inc === "number" ? feature.inc :
          feature.kind === "integer" ? 1 : (input === slider ? (feature.max - feature.min) / 1000 : "any");
      }
      if (slider) {
        slider.disabled = locked;
        if ("value" in feature && typeof feature.value === "number") slider.value = feature.value;
      }
      // "inf", "-inf" and "nan" are no numbers of a number field.
      const type = typeof feature.value === "string" || isHex(feature) ? "text" : "number";
      if (control.type !== type) control.type = type;
      if (!editing) control.value = shownValue(feature);
      break;
    }
    case "enumeration": {
      if (!editing) {
        control.replaceChildren();
        const entries = feature.entries.slice();
        if ("value" in feature && !entries.includes(feature.value)) entries.push(feature.value);
        for (const entry of entries) {
          const option = element("option", { value: entry, text: entry });
          if (!feature.entries.includes(entry)) option.disabled = true;
          control.append(option);
        }
        if ("value" in feature) control.value = feature.value;
      }
      break;
    }
    case "boolean":
      control.checked = feature.value === true;
      break;
    case "command":
      break;
    case "string":
    case "register":
      if (typeof feature.length === "number" && feature.kind === "string") control.maxLength = feature.length;
      if (!editing) control.value = shownValue(feature);
      break;
    default:
      control.textContent = shownValue(feature);
  }
  const unit = row.querySelector(".unit");
  if (unit) unit.textContent = feature.unit || "";
  const reason = row.querySelector("[data-role=reason]");
  reason.textContent = locked && feature.kind !== "category" ? feature.not_writable_because : "";
  row.classList.toggle("locked", locked);
  if (!("value" in feature) && feature.error) reason.textContent = feature.error;
  reason.title = reason.textContent;
}

// Takes in a feature as the server gives it; a value that changed is highlighted a moment.
function applyFeature(feature, highlight = true, force = false) {
  const before = state.features.get(feature.name);
  state.features.set(feature.name, feature);
  const row = state.rows.get(feature.name);
  if (!row) return;
  updateControl(row, feature, force);
  if (highlight && before && JSON.stringify(before.value) !== JSON.stringify(feature.value)) {
    row.classList.remove("changed");
    void row.offsetWidth; // starts the highlight again
    row.classList.add("changed");
    clearTimeout(row.highlightTimer);
    row.highlightTimer = setTimeout(() => row.classList.remove("changed"), HIGHLIGHT_MS);
  }
  if (state.selected === feature.name) showDetails(feature.name);
}

// ---- the tree ----

const observer = "IntersectionObserver" in window ? new IntersectionObserver((entries) => {
  for (const entry of entries) {
    const name = entry.target.dataset.feature;
    if (entry.isIntersecting) state.onScreen.add(name); else state.onScreen.delete(name);
  }
}) : null;

function createRow(feature) {
  const label = element("span", { class: "label", text: feature.display_name || feature.name });
  if (feature.tooltip) label.title = feature.tooltip;
  const row = element("div", {
    class: "feature", "data-feature": feature.name, "data-kind": feature.kind, tabindex: "-1",
  }, label, element("span", { class: "control" }, ...createControl(feature), element("span", { class: "unit" })),
  element("span", { class: "reason", "data-role": "reason" }), element("span", { class: "error", "data-role": "error" }));
  row.addEventListener("click", () => select(feature.name));
  row.addEventListener("focusin", () => select(feature.name));
  state.rows.set(feature.name, row);
  if (observer) observer.observe(row);
  updateControl(row, feature);
  return row;
}

function createCategory(category, rendered) {
  const group = element("details", { class: "category", "data-category": category.name, open: "" },
    element("summary", { text: category.display_name || category.name }));
  if (category.tooltip) group.firstChild.title = category.tooltip;
  for (const name of category.features) {
    const feature = state.features.get(name);
    if (!feature || rendered.has(name)) continue;
    rendered.add(name);
    group.append(feature.kind === "category" ? createCategory(feature, rendered) : createRow(feature));
  }
  return group;
}

function buildTree(features) {
  state.features.clear();
  state.rows.clear();
  state.onScreen.clear();
  if (observer) observer.disconnect();
  for (const feature of features) state.features.set(feature.name, feature);
  const tree = $("tree");
  tree.replaceChildren();
  const rendered = new Set(["Root"]);
  const root = state.features.get("Root");
  if (root) {
    for (const name of root.features) {
      const feature = state.features.get(name);
      if (!feature || rendered.has(name)) continue;
      rendered.add(name);
      tree.append(feature.kind === "category" ? createCategory(feature, rendered) : createRow(feature));
    }
  }
  const outside = features.filter((feature) => !rendered.has(feature.name) && feature.kind !== "category");
  if (outside.length) {
    const group = element("details", { class: "category", "data-category": "", open: "" },
      element("summary", { text: "Outside the categories" }));
    for (const feature of outside) group.append(createRow(feature));
    tree.append(group);
  }
  applyFilter();
  if (state.selected) showDetails(state.selected);
}

// Shows the rows of the chosen visibility that the search finds, and the categories holding them.
function applyFilter() {
  const most = LEVELS[$("visibility").value];
  const query = $("search").value.trim().toLowerCase();
  for (const [name, row] of state.rows) {
    const feature = state.features.get(name);
    const found = !query || [feature.name, feature.display_name, feature.tooltip]
      .some((text) => (text || "").toLowerCase().includes(query));
    row.hidden = level(feature) > most || !found;
  }
  const groups = Array.from(document.querySelectorAll("#tree details.category")).reverse();
  for (const group of groups) {
    const category = state.features.get(group.dataset.category);
    const shown = group.querySelector(".feature:not([hidden])") !== null;
    group.hidden = !shown || (category !== undefined && level(category) > most);
    if (query && shown) group.open = true;
  }
}

// ---- the description pane ----

function select(name) {
  if (state.selected === name) return;
  const previous = state.rows.get(state.selected);
  if (previous) previous.classList.remove("selected");
  state.selected = name;
  const row = state.rows.get(name);
  if (row) row.classList.add("selected");
  showDetails(name);
}

function featureLinks(names) {
  const list = element("span");
  for (const name of names) {
    const link = element("a", { href: "#", text: name });
    link.addEventListener("click", (event) => {
      event.preventDefault();
      select(name);
      const row = state.rows.get(name);
      if (row) row.scrollIntoView({ block: "center" });
    });
    list.append(link, " ");
  }
  return list;
}

function showDetails(name) {
  const feature = state.features.get(name);
  const pane = $("details");
  if (!feature) return;
  const facts = element("dl");
  const add = (label, value) => {
    if (value === undefined || value === null || value === "" || (Array.isArray(value) && !value.length)) return;
    facts.append(element("dt", { text: label }), element("dd", {}, value instanceof Node ? value : String(value)));
  };
  add("Name", feature.name);
  add("Kind", feature.kind);
  add("Access", feature.access);
  add("Cannot be written", feature.not_writable_because);
  add("Value", "value" in feature ? shownValue(feature) : feature.error);
  if (feature.kind === "integer" || feature.kind === "float") {
    add("Range", [feature.min, feature.max].map((bound) => (bound === undefined ? "?" : bound)).join(" to ") +
      (feature.unit ? " " + feature.unit : ""));
    add("Increment", feature.inc);
    add("Representation", feature.representation);
  }
  add("Entries", feature.entries && feature.entries.join(", "));
  add("Length", feature.length);
  add("Visibility", feature.visibility);
  add("Category", feature.category);
  add("Selected by", feature.selected_by.length ? featureLinks(feature.selected_by) : "");
  add("Selects", feature.selects.length ? featureLinks(feature.selects) : "");
  add("Polling time", feature.polling_time > 0 ? feature.polling_time + " ms" : "");
  add("Name space", feature.name_space);
  pane.replaceChildren(element("h2", { text: feature.display_name || feature.name }),
    element("p", { class: "tooltip", text: feature.tooltip || "" }),
    element("p", { class: "description", text: feature.description || "" }), facts);
}

// ---- reading ----

async function loadAll() {
  const result = await api("GET", "api/features?visibility=guru");
  if (!result.ok) {
    say((result.json && result.json.error) || "the features cannot be read", true);
    return;
  }
  buildTree(result.json);
}

// The rows in view are read again now and then, so that values the device changes on its own show.
async function refreshOnScreen() {
  if (document.visibilityState !== "visible" || !state.onScreen.size) return;
  let query = "";
  for (const name of state.onScreen) {
    if (query.length > MAX_QUERY) break;
    query += (query ? "," : "") + encodeURIComponent(name);
  }
  const result = await api("GET", "api/features?names=" + query);
  if (result.ok) for (const feature of result.json) applyFeature(feature);
}

function listenForChanges() {
  const events = new EventSource("api/events");
  let opened = false;
  const connection = $("connection");
  events.onopen = () => {
    connection.textContent = "live";
    connection.classList.remove("lost");
    // What changed while the stream was down is read anew.
    if (opened) loadAll();
    opened = true;
  };
  events.onerror = () => {
    connection.textContent = "reconnecting";
    connection.classList.add("lost");
  };
  events.onmessage = (message) => {
    const change = JSON.parse(message.data);
    if (change.feature) applyFeature(change.feature);
  };
  events.addEventListener("resync", loadAll);
}

// ---- settings and device files ----

async function upload(path, file) {
  return api("PUT", path, file, "application/octet-stream");
}

function setUpSettings() {
  const input = $("settings-upload");
  input.addEventListener("change", async () => {
    const file = input.files[0];
    if (!file) return;
    const result = await upload("api/settings", file);
    input.value = "";
    if (result.ok) {
      say("Settings restored from " + file.name);
    } else {
      const problems = (result.json && result.json.problems) || [];
      say(((result.json && result.json.error) || "the settings were not restored") +
        (problems.length > 1 ? " (" + problems.length + " in all: " + problems.join("; ") + ")" : ""), true);
    }
  });
}

async function loadFiles() {
  const result = await api("GET", "api/files");
  if (!result.ok) return;
  const list = $("file-list");
  list.replaceChildren();
  if (!result.json.length) return;
  for (const file of result.json) {
    const path = "api/files/" + encodeURIComponent(file.name);
    const cells = [element("td", { text: file.name })];
    cells.push(element("td", {}, file.readable ? element("a", { href: path, download: file.name, text: "Download" }) : ""));
    const put = element("td");
    if (file.writable) {
      const input = element("input", { type: "file", "data-file": file.name });
      input.addEventListener("change", async () => {
        if (!input.files[0]) return;
        const answer = await upload(path, input.files[0]);
        say(answer.ok ? file.name + " written on the device" :
          (answer.json && answer.json.error) || "the file was not written", !answer.ok);
        input.value = "";
      });
      put.append(element("label", { class: "upload" }, "Upload", input));
    }
    cells.push(put);
    list.append(element("tr", { "data-device-file": file.name }, ...cells));
  }
  $("files").hidden = false;
}

// ---- the live image ----

// The page asks for the latest frame once the one before has come, at most this often, and for
// the stream's statistics every second.
const FRAME_MS = 200;
const STREAM_MS = 1000;
const live = { running: false, loading: false, timer: null, requested: 0 };

function number(value, digits) {
  return typeof value === "number" ? value.toFixed(digits) : "?";
}

function showStream(status) {
  live.running = status.running;
  $("live").hidden = !status.available;
  $("frame-start").disabled = status.running;
  $("frame-stop").disabled = !status.running;
  const statistics = status.statistics;
  const lines = [status.running ? "running" : "stopped"];
  if (status.frame) {
    const frame = status.frame;
    lines.push("frame " + frame.frame_id + ": " + frame.width + " × " + frame.height + " " + frame.pixel_format +
      (frame.complete ? "" : ", incomplete"));
  }
  lines.push(number(statistics.frames_per_second, 1) + " frames/s, " + number(statistics.mib_per_second, 2) +
    " MiB/s");
  lines.push(statistics.frames_complete + " complete, " + statistics.frames_incomplete + " incomplete, " +
    statistics.frames_lost + " lost");
  lines.push(statistics.packets_received + " packets, " + statistics.packets_resent + " resent, " +
    statistics.resend_requests + " resend requests");
  const text = $("frame-statistics");
  text.replaceChildren(...lines.map((line) => element("div", { text: line })));
  text.dataset.framesPerSecond = statistics.frames_per_second;
  if (status.running) nextFrame();
}

function nextFrame() {
  if (!live.running || live.loading || live.timer) return;
  live.loading = true;
  $("frame").src = "api/frame.png?" + ++live.requested;
}

function frameDone() {
  live.loading = false;
  if (live.running) live.timer = setTimeout(() => { live.timer = null; nextFrame(); }, FRAME_MS);
}

async function readStream() {
  const result = await api("GET", "api/stream");
  if (result.ok) showStream(result.json);
}

async function controlStream(action) {
  const result = await api("POST", "api/stream/" + action, "{}");
  if (result.ok) showStream(result.json);
  else say((result.json && result.json.error) || "the stream did not " + action, true);
}

function setUpLive() {
  $("frame").addEventListener("load", frameDone);
  $("frame").addEventListener("error", frameDone);
  $("frame-start").addEventListener("click", () => controlStream("start"));
  $("frame-stop").addEventListener("click", () => controlStream("stop"));
  readStream();
  setInterval(() => { if (document.visibilityState === "visible") readStream(); }, STREAM_MS);
}

async function start() {
  $("visibility").addEventListener("change", applyFilter);
  $("search").addEventListener("input", applyFilter);
  setUpSettings();
  const device = await api("GET", "api/device");
  if (device.ok) {
    $("device-name").textContent = device.json.name;
    document.title = device.json.name + " - lxgenicam";
    if (!device.json.usable) say(device.json.error, true);
  }
  await loadAll();
  listenForChanges();
  if (device.ok && device.json.file_access) loadFiles();
  setUpLive();
  setInterval(refreshOnScreen, REFRESH_MS);
}

// For users' scripts and other parts of the page.
window.lxgenicam = { api, state, applyFeature, loadAll };

start();
