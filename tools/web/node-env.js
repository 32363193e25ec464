// Under node the program sees the environment it was started with (STUNTPARK_DATA, HOME, TMPDIR
// and the like), as a native program would; in a page there is none to copy.
if (typeof process === 'object' && process.env) {
  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    for (var name in process.env) ENV[name] = process.env[name];
  });
}
