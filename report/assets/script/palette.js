// ---- colours ----

// The colours of the SVG pictures, blocks A..P, and the grey of no block.
var BLOCK_COLOURS = {
@MIRVOX_SCRIPT_BLOCK_COLOURS@
};
var NO_BLOCK_COLOUR = "@MIRVOX_NO_BLOCK_COLOUR@";
// Blocks whose letter reads better in black than in white.
var LIGHT_BLOCKS = "@MIRVOX_DARK_LETTERS@";

function blockColour(letter) {
    return BLOCK_COLOURS[letter] || NO_BLOCK_COLOUR;
}

// Blue (low) over white to red (high) for Neq from 1 to top.
function neqColour(neq, top) {
    if (neq === null || neq === undefined) {
        return NO_BLOCK_COLOUR;
    }
    var t = top > 1 ? Math.min(Math.max((neq - 1) / (top - 1), 0), 1) : 0;
    var low = [44, 95, 184];
    var high = [198, 40, 40];
    var end = t < 0.5 ? low : high;
    var s = t < 0.5 ? 1 - 2 * t : 2 * t - 1;
    var rgb = end.map(function (c) {
        return Math.round(255 + (c - 255) * s);
    });
    return "rgb(" + rgb.join(",") + ")";
}

// The blocks' colours with their letters, and the grey of no block (Z).
function legend(container) {
    var box = make("div", "mv-legend");
    Object.keys(BLOCK_COLOURS).concat(["Z"]).forEach(function (letter) {
        box.appendChild(swatchItem("span", "mv-legend-item", blockColour(letter),
                                   letter === "Z" ? "no block (Z)" : letter));
    });
    container.appendChild(box);
}

// An element (tag, className) holding a swatch of colour and its text.
function swatchItem(tag, className, colour, text) {
    var item = make(tag, className);
    var swatch = make("span", "mv-swatch");
    swatch.style.background = colour;
    item.appendChild(swatch);
    item.appendChild(document.createTextNode(text));
    return item;
}

