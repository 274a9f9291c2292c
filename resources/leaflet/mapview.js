// The map page of the map window. The window calls the functions below
// (each call one script text) and receives picked positions through the
// script message handler "wx_msg". Everything drawn starts empty again on
// every initMap or initImage.
'use strict';

// Tile sources. Only tile images come from the network; offline the map
// stays blank.
var TILES_DEFAULT = 'https://tile.openstreetmap.org/{z}/{x}/{y}.png';
var TILES_OSM_HD = 'https://tile.openstreetmap.org/{z}/{x}/{y}.png';
var TILES_OSM_TOPO = 'https://{s}.tile.opentopomap.org/{z}/{x}/{y}.png';
var TILES_GOOGLE_ROADS = 'https://mt{s}.google.com/vt/lyrs=m&x={x}&y={y}&z={z}';
var TILES_GOOGLE_SATELLITE = 'https://mt{s}.google.com/vt/lyrs=s&x={x}&y={y}&z={z}';
var TILES_GOOGLE_HYBRID = 'https://mt{s}.google.com/vt/lyrs=y&x={x}&y={y}&z={z}';
var OSM_ATTRIBUTION = '&copy; OpenStreetMap contributors';

// The pick entry's top-left corner lies this many pixels right of and
// below the point clicked; the entry is 176 by 24 pixels.
var PICK_MENU_OFFSET = 4;

var state = {
    map: null,
    view: 'none',
    tracks: null,
    contextMenu: false,
    offerOsmHd: false,
    offerGoogle: false,
    imageSource: '',
    imageBounds: null,
    imageLoaded: false,
    imageFailed: false,
    nodes: {},
    pickAt: null
};

function nodeState(node) {
    var key = String(node);
    if (!state.nodes[key]) {
        state.nodes[key] = { colour: '', shown: true, fix: false, gpsPoints: 0, pdrPoints: 0 };
    }
    return state.nodes[key];
}

function hidePickMenu() {
    document.getElementById('pick-menu').style.display = 'none';
    state.pickAt = null;
}

// Posts a picked position to the window. toFixed keeps small numbers in
// plain decimals, which the window's digit cut expects.
function pickPosition(lat, lng) {
    var text = '{"lat":' + Number(lat).toFixed(10) + ',"lng":' + Number(lng).toFixed(10) + '}';
    if (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.wx_msg) {
        window.webkit.messageHandlers.wx_msg.postMessage(text);
    }
    return text;
}

function showPickMenu(event) {
    if (!state.contextMenu) {
        return;
    }
    var menu = document.getElementById('pick-menu');
    state.pickAt = event.latlng;
    menu.style.left = (event.containerPoint.x + PICK_MENU_OFFSET) + 'px';
    menu.style.top = (event.containerPoint.y + PICK_MENU_OFFSET) + 'px';
    menu.style.display = 'block';
}

function newMap(options) {
    if (state.map) {
        state.map.remove();
        state.map = null;
    }
    hidePickMenu();
    state.nodes = {};
    state.imageLoaded = false;
    state.imageFailed = false;
    state.map = L.map('map', options);
    state.tracks = L.layerGroup().addTo(state.map);
    state.map.on('contextmenu', showPickMenu);
    state.map.on('click movestart zoomstart', hidePickMenu);
    return state.map;
}

function tileLayer(template, options) {
    var settings = { maxZoom: 19, attribution: OSM_ATTRIBUTION };
    for (var key in options) {
        settings[key] = options[key];
    }
    return L.tileLayer(template, settings);
}

function initMap() {
    var map = newMap({});
    state.view = 'map';
    var layers = { 'OpenStreetMap': tileLayer(TILES_DEFAULT, {}) };
    if (state.offerOsmHd) {
        layers['OpenStreetMap HD'] = tileLayer(TILES_OSM_HD, { detectRetina: true });
        layers['OpenStreetMap HD Topo'] = tileLayer(TILES_OSM_TOPO, { maxZoom: 17, subdomains: 'abc' });
    }
    if (state.offerGoogle) {
        var google = { subdomains: '0123', attribution: 'Map data &copy; Google', maxZoom: 20 };
        layers['Google Maps'] = tileLayer(TILES_GOOGLE_ROADS, google);
        layers['Google Maps Satellite'] = tileLayer(TILES_GOOGLE_SATELLITE, google);
        layers['Google Maps Hybrid'] = tileLayer(TILES_GOOGLE_HYBRID, google);
    }
    layers['OpenStreetMap'].addTo(map);
    if (Object.keys(layers).length > 1) {
        L.control.layers(layers, {}).addTo(map);
    }
    map.setView([0, 0], 2);
}

// bounds: [[y1, x1], [h, w]] in metres; the image spans (y1, x1) to (y1 + h, x1 + w).
function initImage(bounds, src) {
    var map = newMap({ crs: L.CRS.Simple, minZoom: -10, maxZoom: 10, zoomSnap: 0 });
    state.view = 'image';
    var y1 = Number(bounds[0][0]);
    var x1 = Number(bounds[0][1]);
    var corners = [[y1, x1], [y1 + Number(bounds[1][0]), x1 + Number(bounds[1][1])]];
    state.imageSource = String(src);
    state.imageBounds = corners;
    var image = L.imageOverlay(state.imageSource, corners);
    image.on('load', function () { state.imageLoaded = true; });
    image.on('error', function () { state.imageFailed = true; });
    image.addTo(map);
    map.fitBounds(corners);
}

function enableContextMenu(enabled) {
    state.contextMenu = !!enabled;
    if (!state.contextMenu) {
        hidePickMenu();
    }
}

function enableLayers(openStreetMapHD, googleMaps) {
    state.offerOsmHd = !!openStreetMapHD;
    state.offerGoogle = !!googleMaps;
}

function setNodeColour(node, colour, shown) {
    var entry = nodeState(node);
    entry.colour = String(colour);
    entry.shown = !!shown;
}

function setFix(node, fix, nodeId) {
    var entry = nodeState(node);
    entry.fix = !!fix;
    entry.nodeId = nodeId;
}

// The track functions draw with the track drawing of the map window.
function setGPSTrack(node, positions, popup) {
    nodeState(node);
}

function appendGPSTrack(node, positions, headings, popups, flags) {
    nodeState(node);
}

function setPDRTrack(node, positions, popup) {
    nodeState(node);
}

function appendPDRTrack(node, positions, headings, popups, flags) {
    nodeState(node);
}

function clearTracks() {
    if (state.tracks) {
        state.tracks.clearLayers();
    }
    for (var key in state.nodes) {
        state.nodes[key].gpsPoints = 0;
        state.nodes[key].pdrPoints = 0;
    }
}

function fitBounds(bounds) {
    if (state.map && bounds && bounds.length === 2) {
        state.map.fitBounds(bounds);
    }
}

// For tests only: what the page shows, as JSON text.
function pageState() {
    return JSON.stringify({
        view: state.view,
        imageSource: state.imageSource,
        imageBounds: state.imageBounds,
        imageLoaded: state.imageLoaded,
        imageFailed: state.imageFailed,
        layers: { openStreetMapHD: state.offerOsmHd, googleMaps: state.offerGoogle },
        contextMenu: state.contextMenu,
        nodes: state.nodes
    });
}

document.getElementById('pick-entry').addEventListener('click', function (event) {
    event.stopPropagation();
    if (state.pickAt) {
        var at = state.pickAt;
        hidePickMenu();
        pickPosition(at.lat, at.lng);
    }
});
