// ---- the page's kind, from the JSON it holds ----

function start() {
    try {
        var index = readJson("mirvox-index");
        if (index) {
            renderIndex(index);
            return;
        }
        var data = readJson("mirvox-data");
        if (data) {
            renderChain(data, readJson("mirvox-page"));
            return;
        }
        var compare = readJson("mirvox-compare");
        if (compare) {
            renderComparison(compare);
            return;
        }
        var search = readJson("mirvox-search");
        if (search) {
            renderSearch(search);
        }
    } catch (error) {
        document.body.appendChild(make("p", "mv-error", "The page could not be drawn: " + error));
        throw error;
    }
}

start();
})();
