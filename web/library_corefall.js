// JavaScript the browser build links in.
mergeInto(LibraryManager.library, {
  // Pulls in Emscripten's dynCall, which SDL's Web Audio callback calls by name but this Emscripten
  // leaves out unless something depends on it.
  corefall_keep_dyncall__deps: ["$dynCall"],
  corefall_keep_dyncall: function () {},

  // One request to the score server through the page's fetch; its answer goes to
  // corefall_http_done(id, status, body) with status 0 when there is none (offline, refused by
  // CORS, timed out). The body string is allocated here and freed by the game.
  corefall_fetch__deps: ["malloc"],
  corefall_fetch: function (id, method, url, body, token) {
    var m = UTF8ToString(method);
    var t = UTF8ToString(token);
    var init = { method: m, headers: {}, cache: "no-store", credentials: "omit", mode: "cors", redirect: "error" };
    if (m === "POST") {
      init.headers["Content-Type"] = "application/json";
      init.body = UTF8ToString(body);
    }
    if (t) init.headers["Authorization"] = "Bearer " + t;
    // A post waits for the server's replay of the run.
    var controller = typeof AbortController === "function" ? new AbortController() : null;
    var timer = 0;
    if (controller) {
      init.signal = controller.signal;
      timer = setTimeout(function () { controller.abort(); }, 30000);
    }
    var answered = false;
    function answer(status, text) {
      if (answered) return;
      answered = true;
      clearTimeout(timer);
      var n = lengthBytesUTF8(text) + 1;
      var p = _malloc(n);
      stringToUTF8(text, p, n);
      Module["_corefall_http_done"](id, status, p);
    }
    try {
      fetch(UTF8ToString(url), init).then(function (r) {
        return r.text().then(function (text) { answer(r.status, text); });
      }).catch(function (e) {
        console.log("corefall: the score server did not answer: " + e.name);
        answer(0, "");
      });
    } catch (e) {
      console.log("corefall: the request could not be made: " + e.name);
      setTimeout(function () { answer(0, ""); }, 0);
    }
  },

  // The score server the page names (its ?server= parameter, else window.corefallServer), as a
  // string the game frees; null for none.
  corefall_page_server__deps: ["malloc"],
  corefall_page_server: function () {
    var url = "";
    try {
      url = new URLSearchParams(window.location.search).get("server") || "";
    } catch (e) {}
    if (!url && typeof window.corefallServer === "string") url = window.corefallServer;
    if (!url) return 0;
    var n = lengthBytesUTF8(url) + 1;
    var p = _malloc(n);
    stringToUTF8(url, p, n);
    return p;
  },

  // The canvas's drawing-buffer size, in place of Emscripten's own: every change of a canvas that
  // has a WebGL context remakes its drawing buffer (tens of milliseconds at a phone's full size), so
  // only real changes are made. SDL first sets 1x1 to see whether CSS sizes the canvas: a canvas
  // marked data-css-sized (the page's, whose CSS always sizes it) is left as it is for that probe.
  emscripten_set_canvas_element_size__deps: ["$findCanvasEventTarget"],
  emscripten_set_canvas_element_size__sig: "iiii",
  emscripten_set_canvas_element_size: function (target, width, height) {
    var canvas = findCanvasEventTarget(target);
    if (!canvas) return -4;  // EMSCRIPTEN_RESULT_UNKNOWN_TARGET
    if (width === 1 && height === 1 && canvas.dataset.cssSized) return 0;
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
    return 0;
  },
});
