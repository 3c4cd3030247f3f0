// Runs in the program's module before it starts: the user's folder comes back from the
// browser's storage (IndexedDB) and goes there again after every change, and the language
// of a first visit follows the browser's.
var Module = typeof Module !== 'undefined' ? Module : {};
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
    var home = '/home/web_user';
    var folder = home + '/.config/blinkett';
    FS.mkdirTree(folder);
    FS.mount(IDBFS, {}, folder);
    ENV.HOME = home;
    ENV.XDG_CONFIG_HOME = home + '/.config';
    // "pt-BR" as "pt_BR.UTF-8", the form the program reads from LANG.
    var language = (navigator.languages && navigator.languages[0]) || navigator.language || 'en-US';
    ENV.LANG = language.replace('-', '_') + '.UTF-8';
    addRunDependency('user-files');
    FS.syncfs(true, function (error) {
        if (error) console.warn('Blinkett: the saved settings cannot be read: ' + error);
        removeRunDependency('user-files');
    });

    // Several saves in a row (settings, scores, a kept game) make one copy.
    var pending = false, running = false, again = false;
    function copy() {
        pending = false;
        if (running) {
            again = true;
            return;
        }
        running = true;
        FS.syncfs(false, function (error) {
            running = false;
            if (error) console.warn('Blinkett: the settings cannot be kept: ' + error);
            if (Module.onFilesKept) Module.onFilesKept(error);
            if (again) {
                again = false;
                copy();
            }
        });
    }
    Module.bkFilesChanged = function () {
        if (!pending) {
            pending = true;
            setTimeout(copy, 0);
        }
    };
    Module.bkKeepFilesNow = copy;

    // A page going away runs no more callbacks, and syncfs reads IndexedDB before it writes:
    // its copy would never start. Here every file is written in one transaction begun and
    // committed at once, which the browser finishes after the page is gone. (Files deleted
    // since the last copy stay in the storage until the next one.)
    Module.bkKeepFilesAtOnce = function () {
        var db = IDBFS.dbs[folder];
        if (!db || typeof db.transaction !== 'function') {
            copy();
            return;
        }
        try {
            var transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
            var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
            IDBFS.getLocalSet({ mountpoint: folder }, function (error, set) {
                if (error) throw error;
                Object.keys(set.entries).forEach(function (path) {
                    IDBFS.loadLocalEntry(path, function (error, entry) {
                        if (!error) store.put(entry, path);
                    });
                });
            });
            if (transaction.commit) transaction.commit();
        } catch (error) {
            console.warn('Blinkett: the settings cannot be kept: ' + error);
        }
    };
});
