// The page's part of the game (put in front of stuntpark.js): where the game's files are, and the
// player's folder kept in the browser's storage (IndexedDB).
//
// The store writes into a folder in memory; this copies that folder to the browser's storage every
// few seconds, when the page is hidden or left, and when the game loads a scene. A closed tab
// therefore loses at most the last kSaveEverySeconds of play. Where the browser refuses storage
// (private browsing, storage turned off) the page says so once and the game plays in memory.
var kSaveEverySeconds = 5;
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  ENV['STUNTPARK_DATA'] = '/data';
  ENV['XDG_DATA_HOME'] = '/save';
  FS.mkdir('/save');
  var saving = false;
  var again = false;
  var refused = false;
  function refuse(why) {
    if (refused) return;
    refused = true;
    if (Module['storageRefused']) Module['storageRefused'](String(why));
  }
  try {
    FS.mount(IDBFS, {}, '/save');
  } catch (e) {
    refuse(e);
    return;
  }
  Module['saveToBrowserStorage'] = function () {
    if (refused) return;
    if (saving) {
      again = true;
      return;
    }
    saving = true;
    FS.syncfs(false, function (error) {
      saving = false;
      if (error) refuse(error);
      if (again) {
        again = false;
        Module['saveToBrowserStorage']();
      }
    });
  };
  addRunDependency('player-folder');
  FS.syncfs(true, function (error) {
    if (error) refuse(error);
    removeRunDependency('player-folder');
    setInterval(Module['saveToBrowserStorage'], kSaveEverySeconds * 1000);
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden') Module['saveToBrowserStorage']();
    });
    window.addEventListener('pagehide', Module['saveToBrowserStorage']);
  });
});
