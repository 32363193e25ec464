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

// What the game reads of the device (src/platform/render/page_device.cpp):
// - Module.safeArea: the screen's safe-area insets (left, top, right, bottom) in CSS pixels, so
//   no control sits under a notch, a rounded corner or the home bar (the page is laid out over
//   the whole screen: viewport-fit=cover);
// - Module.deviceOrientation: the device's beta and gamma and the angle the screen is turned by,
//   once the browser reports them (the tilt steering mode steers with it).
(function () {
  var probe = null;
  function readSafeArea() {
    if (!document.body) return;
    if (!probe) {
      probe = document.createElement('div');
      probe.style.cssText = 'position:fixed;left:0;top:0;width:0;height:0;visibility:hidden;' +
        'pointer-events:none;padding:env(safe-area-inset-top) env(safe-area-inset-right) ' +
        'env(safe-area-inset-bottom) env(safe-area-inset-left)';
      document.body.appendChild(probe);
    }
    var s = getComputedStyle(probe);
    Module['safeArea'] = [parseFloat(s.paddingLeft) || 0, parseFloat(s.paddingTop) || 0,
                          parseFloat(s.paddingRight) || 0, parseFloat(s.paddingBottom) || 0];
  }
  window.addEventListener('resize', readSafeArea);
  window.addEventListener('orientationchange', readSafeArea);
  if (document.readyState === 'loading')
    document.addEventListener('DOMContentLoaded', readSafeArea);
  else
    readSafeArea();

  function screenAngle() {
    if (screen.orientation && typeof screen.orientation.angle === 'number')
      return screen.orientation.angle;
    return typeof window.orientation === 'number' ? window.orientation : 0;
  }
  function listenToOrientation() {
    window.addEventListener('deviceorientation', function (e) {
      if (e.beta === null || e.gamma === null) return;  // no sensor behind the event
      Module['deviceOrientation'] = [e.beta, e.gamma, screenAngle()];
    });
  }
  // Where the browser asks the player first (requestPermission), it may only ask from a touch.
  var askForOrientation = typeof DeviceOrientationEvent !== 'undefined' &&
      typeof DeviceOrientationEvent.requestPermission === 'function';
  if (!askForOrientation) listenToOrientation();

  // The first touch of the game (a touch ends: the browser counts it as the player's gesture):
  // full screen, held sideways, and the orientation asked for where the browser wants that.
  // Each step fails quietly where the browser refuses it.
  var firstTouchDone = false;
  function firstTouch() {
    if (firstTouchDone) return;
    firstTouchDone = true;
    var root = document.documentElement;
    var lock = function () {
      if (screen.orientation && screen.orientation.lock)
        screen.orientation.lock('landscape').catch(function () {});
    };
    try {
      if (root.requestFullscreen && !document.fullscreenElement)
        root.requestFullscreen({navigationUI: 'hide'}).then(lock, function () {});
      else if (root.webkitRequestFullscreen)
        root.webkitRequestFullscreen();
      else
        lock();
    } catch (e) {}
    if (askForOrientation) {
      DeviceOrientationEvent.requestPermission().then(function (answer) {
        if (answer === 'granted') listenToOrientation();
      }, function () {});
    }
  }
  // Browsers start sound only after the player's gesture, and a touch's start does not count as
  // one: sound made before then (or opened later) is resumed when a touch ends, a click or a key.
  function resumeSound() {
    var sdl = Module['SDL2'];
    var context = sdl && sdl.audioContext;
    if (context && context.state !== 'running' && context.resume)
      context.resume().catch(function () {});
  }
  window.addEventListener('touchend', function () {
    firstTouch();
    resumeSound();
  }, true);
  window.addEventListener('click', resumeSound, true);
  window.addEventListener('keydown', resumeSound, true);
})();
