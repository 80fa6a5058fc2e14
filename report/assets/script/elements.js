// ---- elements and numbers ----

function readJson(id) {
    var element = document.getElementById(id);
    return element ? JSON.parse(element.textContent) : null;
}

// An element with a class and text content (never markup).
function make(tag, className, text) {
    var element = document.createElement(tag);
    if (className) {
        element.className = className;
    }
    if (text !== undefined && text !== null) {
        element.textContent = String(text);
    }
    return element;
}

function svgElement(tag, attributes) {
    var element = document.createElementNS("http://www.w3.org/2000/svg", tag);
    Object.keys(attributes).forEach(function (name) {
        element.setAttribute(name, attributes[name]);
    });
    return element;
}

function formatNumber(value, decimals) {
    return value === null || value === undefined ? "\u2013" : value.toFixed(decimals);
}

// The largest of the values (null and undefined left out), floor at least.
function maximum(values, floor) {
    return values.reduce(function (top, v) {
        return v !== null && v !== undefined && v > top ? v : top;
    }, floor);
}

