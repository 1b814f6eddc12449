// Runs before the game starts: saved state in IndexedDB, the page's query string as flags, and
// what the page and its tests call: Module.report(), the first-frame and stop notices.
Module['arguments'] = Module['arguments'] || (function () {
  var args = [];
  if (typeof location === 'undefined') return args;
  new URLSearchParams(location.search).forEach(function (value, key) {
    args.push('--' + key);
    if (value !== '') args.push(value);
  });
  return args;
})();

Module['preRun'] = (Module['preRun'] || []).concat([function () {
  // /user holds the saved state: it is loaded from IndexedDB before main runs.
  FS.mkdir('/user');
  FS.mount(IDBFS, {}, '/user');
  addRunDependency('rollcup-user');
  FS.syncfs(true, function (err) {
    if (err) console.error('rollcup: cannot load the saved state: ' + err);
    removeRunDependency('rollcup-user');
  });
}]);

// Hands written files to IndexedDB; a request during a sync is served by one more sync after it.
var rollcupSync = { busy: false, again: false, done: 0 };
Module['rollcupSyncFs'] = function () {
  if (rollcupSync.busy) { rollcupSync.again = true; return; }
  rollcupSync.busy = true;
  FS.syncfs(false, function (err) {
    rollcupSync.busy = false;
    if (err) console.error('rollcup: cannot store the saved state: ' + err);
    else rollcupSync.done++;
    if (rollcupSync.again) { rollcupSync.again = false; Module['rollcupSyncFs'](); }
  });
};
// True when every write so far is in IndexedDB.
Module['savedStateStored'] = function () { return !rollcupSync.busy && !rollcupSync.again; };

Module['report'] = function () {
  return JSON.parse(UTF8ToString(Module['_rollcup_report']()));
};
Module['rollcupFirstFrame'] = function () {
  Module['firstFrameAt'] = performance.now();
  if (Module['onFirstFrame']) Module['onFirstFrame']();
};
Module['rollcupStopped'] = function (why) {
  if (Module['onStopped']) Module['onStopped'](why);
};

// The files the game opened under /assets, in order (the browser test checks that the baked
// atlases are read, not drawn at start-up).
Module['assetsOpened'] = [];
Module['preRun'].push(function () {
  var open = FS.open;
  FS.open = function (path) {
    var stream = open.apply(this, arguments);  // throws when there is no such file
    if (typeof path === 'string' && path.indexOf('/assets/') === 0) Module['assetsOpened'].push(path);
    return stream;
  };
});
