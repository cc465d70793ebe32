// JavaScript the browser build links in: pulls in Emscripten's dynCall, which SDL's Web Audio
// callback calls by name but this Emscripten leaves out unless something depends on it.
mergeInto(LibraryManager.library, {
  corefall_keep_dyncall__deps: ["$dynCall"],
  corefall_keep_dyncall: function () {},
});
