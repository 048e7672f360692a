// Firefox for the page's tests: Debian's Firefox started and driven over
// WebDriver BiDi by puppeteer-core, which the harness (harness.py) talks to
// through this process's standard input and output, one JSON object a line:
//   {"id": 1, "op": "goto", "args": ["http://..."]}  ->  {"id": 1, "value": ...}
// or {"id": 1, "error": "..."} when the operation failed.
//
// The first operation is "launch", with the browser's executable, its
// profile's folder, its preferences and the X display it shows on.

"use strict";

const readline = require("readline");
const puppeteer = require("puppeteer-core");

let browser = null;
let page = null;
// Where scripts run, clicks go and element pictures come from: the page, or
// one of its frames.
let target = null;
let consoleSeen = [];
const touches = new Map();
// Who waits for the value the benchmark's page reports (see "measure").
let reported = null;

function remember(level, message) {
  consoleSeen.push({ level: level, message: message });
}

const operations = {
  async launch(executable, profile, prefs, display, home, width, height) {
    browser = await puppeteer.launch({
      browser: "firefox",
      executablePath: executable,
      headless: false,
      userDataDir: profile,
      extraPrefsFirefox: prefs,
      args: ["--width=" + width, "--height=" + height],
      env: Object.assign({}, process.env, { DISPLAY: display, HOME: home, MOZ_CRASHREPORTER_DISABLE: "1" }),
      protocolTimeout: 120000,
    });
    page = (await browser.pages())[0] || (await browser.newPage());
    target = page;
    // The harness bounds every wait itself, as for the other engines.
    page.setDefaultTimeout(0);
    // The window in front, its page with the keyboard, as a player's is.
    await page.bringToFront();
    page.on("console", (message) => {
      // Puppeteer's names for the console's levels, as Selenium's log gives them.
      const level = { error: "SEVERE", warn: "WARNING", warning: "WARNING" }[message.type()] || "INFO";
      remember(level, message.text());
    });
    page.on("pageerror", (error) => remember("SEVERE", String(error && error.message || error)));
    return browser.version();
  },

  // As a WebDriver's navigation does: back once the page's load event has
  // fired, whether its files came or not; or, not `waiting`, as soon as
  // the page is asked for, from a blank page so that no script can find
  // the previous one.
  async goto(url, waiting) {
    target = page;
    if (waiting) {
      await page.goto(url, { waitUntil: "load" });
    } else {
      await page.goto("about:blank", { waitUntil: "load" });
      await page.evaluate((target) => { window.location.href = target; }, url);
    }
    return null;
  },

  // For the web benchmark: `source` run in every page before its own
  // scripts, with a function `name` there that hands its one argument to
  // the next "measure".
  async watch(source, name) {
    await page.exposeFunction(name, (value) => {
      if (reported) reported(value);
    });
    await page.evaluateOnNewDocument(source);
    return null;
  },

  // Opens `url` from a blank page and gives what its page hands to the
  // watch's function: the driver waits on the page's own word, asking the
  // page nothing meanwhile.
  async measure(url) {
    target = page;
    await page.goto("about:blank", { waitUntil: "load" });
    const value = new Promise((resolve) => { reported = resolve; });
    await page.goto(url, { waitUntil: "load" });
    const result = await value;
    reported = null;
    return result;
  },

  async evaluate(expression) {
    return target.evaluate(expression);
  },

  // The frame of the element `selector` of the page, or the page itself
  // again without one.
  async frame(selector) {
    target = selector ? await (await page.$(selector)).contentFrame() : page;
    return null;
  },

  // The element's picture, or the whole view's without a selector.
  async screenshot(selector) {
    const shot = selector ? await target.$(selector) : page;
    return shot.screenshot({ encoding: "base64" });
  },

  async keys(steps) {
    for (const [kind, key] of steps) {
      if (kind === "down") await page.keyboard.down(key);
      else await page.keyboard.up(key);
    }
    return null;
  },

  async click(selector) {
    await target.click(selector);
    return null;
  },

  async wheel(selector, delta) {
    const box = await (await target.$(selector)).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.wheel({ deltaY: delta });
    return null;
  },

  // Fingers on the screen, each by its own number, at CSS pixels of the view.
  async touch(kind, finger, x, y) {
    if (kind === "start") {
      touches.set(finger, await page.touchscreen.touchStart(x, y));
    } else if (kind === "move") {
      await touches.get(finger).move(x, y);
    } else {
      await touches.get(finger).end();
      touches.delete(finger);
    }
    return null;
  },

  async console() {
    const seen = consoleSeen;
    consoleSeen = [];
    return seen;
  },

  async quit() {
    if (browser) await browser.close();
    browser = null;
    return null;
  },
};

const input = readline.createInterface({ input: process.stdin });
// One operation at a time, in the order asked.
let last = Promise.resolve();
input.on("line", (line) => {
  const request = JSON.parse(line);
  last = last.then(async () => {
    let reply;
    try {
      const value = await operations[request.op](...request.args);
      reply = { id: request.id, value: value === undefined ? null : value };
    } catch (error) {
      reply = { id: request.id, error: String(error && error.stack || error) };
    }
    process.stdout.write(JSON.stringify(reply) + "\n");
  });
});
input.on("close", () => {
  last.then(() => (browser ? browser.close() : null)).finally(() => process.exit(0));
});
