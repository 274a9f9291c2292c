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
    drawings: {},
    pickAt: null
};

function nodeState(node) {
    var key = String(node);
    if (!state.nodes[key]) {
        state.nodes[key] = { colour: '', shown: true, fix: false, hasFix: false, gpsPoints: 0, pdrPoints: 0 };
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
    state.drawings = {};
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

// A node's drawing: its own layer group (taken off the map while the node
// is hidden), one line and one marker group per track kind, and the fix
// marker at the newest GNSS point.
function nodeDrawing(node) {
    var entry = nodeState(node);
    var key = String(node);
    if (!state.drawings[key]) {
        var group = L.layerGroup();
        var drawing = {
            group: group,
            gps: { line: null, markers: L.layerGroup().addTo(group) },
            pdr: { line: null, markers: L.layerGroup().addTo(group) },
            fixMarker: null,
            newestGps: null
        };
        state.drawings[key] = drawing;
        if (state.tracks && entry.shown) {
            state.tracks.addLayer(group);
        }
    }
    return state.drawings[key];
}

function trackColour(node) {
    var colour = nodeState(node).colour;
    return colour ? colour : '#808080';
}

// A marker turned to its heading (degrees clockwise from north), or a dot
// when the heading is not known.
function markerIcon(colour, heading) {
    var shape;
    if (typeof heading === 'number' && isFinite(heading)) {
        shape = '<svg width="16" height="16" viewBox="-8 -8 16 16" style="transform: rotate(' + heading +
            'deg)"><path d="M0,-7 L5,6 L0,3 L-5,6 Z" fill="' + colour + '" stroke="#000" stroke-width="0.8"/></svg>';
    } else {
        shape = '<svg width="10" height="10" viewBox="-5 -5 10 10"><circle r="4" fill="' + colour +
            '" stroke="#000" stroke-width="0.8"/></svg>';
    }
    return L.divIcon({ className: 'track-marker', html: shape, iconSize: [16, 16], iconAnchor: [8, 8] });
}

function fixIcon(valid, colour) {
    var look = valid ? 'fill="' + colour + '" stroke="#000"' : 'fill="#fff" stroke="' + colour + '" stroke-dasharray="3,2"';
    var shape = '<svg width="22" height="22" viewBox="-11 -11 22 22"><circle r="8" ' + look +
        ' stroke-width="2"/></svg>';
    return L.divIcon({ className: 'fix-marker', html: shape, iconSize: [22, 22], iconAnchor: [11, 11] });
}

// Whether an entry of a position array can be placed.
function placeable(position) {
    return Array.isArray(position) && position.length === 2 && typeof position[0] === 'number' &&
        typeof position[1] === 'number' && isFinite(position[0]) && isFinite(position[1]);
}

function placeFix(node) {
    var entry = nodeState(node);
    var drawing = nodeDrawing(node);
    if (drawing.fixMarker) {
        drawing.group.removeLayer(drawing.fixMarker);
        drawing.fixMarker = null;
    }
    if (!entry.hasFix || !drawing.newestGps) {
        return;
    }
    drawing.fixMarker = L.marker(drawing.newestGps, { icon: fixIcon(entry.fix, trackColour(node)), zIndexOffset: 1000 });
    drawing.fixMarker.bindTooltip(String(entry.nodeId), { permanent: true, direction: 'top', offset: [0, -10] });
    drawing.group.addLayer(drawing.fixMarker);
}

function restyle(node) {
    var colour = trackColour(node);
    var drawing = nodeDrawing(node);
    ['gps', 'pdr'].forEach(function (kind) {
        var track = drawing[kind];
        if (track.line) {
            track.line.setStyle({ color: colour });
        }
        track.markers.eachLayer(function (marker) {
            marker.setIcon(markerIcon(colour, marker.options.heading));
        });
    });
    placeFix(node);
}

function setNodeColour(node, colour, shown) {
    var entry = nodeState(node);
    entry.colour = String(colour);
    entry.shown = !!shown;
    var drawing = nodeDrawing(node);
    if (state.tracks) {
        if (entry.shown && !state.tracks.hasLayer(drawing.group)) {
            state.tracks.addLayer(drawing.group);
        } else if (!entry.shown && state.tracks.hasLayer(drawing.group)) {
            state.tracks.removeLayer(drawing.group);
        }
    }
    restyle(node);
}

function setFix(node, fix, nodeId) {
    var entry = nodeState(node);
    entry.fix = !!fix;
    entry.hasFix = true;
    entry.nodeId = nodeId;
    placeFix(node);
}

function countKey(kind) {
    return kind === 'gps' ? 'gpsPoints' : 'pdrPoints';
}

// Replaces the node's line of one kind (markers go with it).
function setTrack(kind, node, positions, popup) {
    var drawing = nodeDrawing(node);
    var track = drawing[kind];
    if (track.line) {
        drawing.group.removeLayer(track.line);
    }
    track.markers.clearLayers();
    var points = (positions || []).filter(placeable);
    // GNSS positions come newest first; the line is drawn oldest first.
    if (kind === 'gps') {
        points.reverse();
    }
    track.line = L.polyline(points, { color: trackColour(node), weight: 3 });
    if (popup) {
        track.line.bindPopup(String(popup));
    }
    drawing.group.addLayer(track.line);
    nodeState(node)[countKey(kind)] = points.length;
    if (kind === 'gps') {
        drawing.newestGps = points.length ? points[points.length - 1] : null;
        placeFix(node);
    }
}

// Adds points to the node's line of one kind. An entry with flag 0 was
// drawn before and only joins the new points to the line; entries with
// flag 1 are new and get a marker with their heading and popup.
function appendTrack(kind, node, positions, headings, popups, flags) {
    var drawing = nodeDrawing(node);
    var track = drawing[kind];
    var colour = trackColour(node);
    if (!track.line) {
        track.line = L.polyline([], { color: colour, weight: 3 });
        drawing.group.addLayer(track.line);
    }
    var order = [];
    for (var index = 0; index < (positions || []).length; ++index) {
        order.push(index);
    }
    // GNSS entries come newest first, steps oldest first.
    if (kind === 'gps') {
        order.reverse();
    }
    var entry = nodeState(node);
    order.forEach(function (index) {
        var position = positions[index];
        if (!placeable(position)) {
            return;
        }
        var isNew = flags && flags[index] === 1;
        if (!isNew) {
            // The joining point: already the line's end, unless the page
            // was cleared meanwhile.
            if (track.line.getLatLngs().length === 0) {
                track.line.addLatLng(position);
            }
            return;
        }
        track.line.addLatLng(position);
        var heading = headings ? headings[index] : undefined;
        var marker = L.marker(position, { icon: markerIcon(colour, heading), heading: heading });
        if (popups && popups[index] !== undefined) {
            marker.bindPopup(String(popups[index]));
        }
        track.markers.addLayer(marker);
        if (kind === 'gps') {
            drawing.newestGps = position;
        }
    });
    entry[countKey(kind)] = track.line.getLatLngs().length;
    if (kind === 'gps') {
        placeFix(node);
    }
}

function setGPSTrack(node, positions, popup) {
    setTrack('gps', node, positions, popup);
}

function appendGPSTrack(node, positions, headings, popups, flags) {
    appendTrack('gps', node, positions, headings, popups, flags);
}

function setPDRTrack(node, positions, popup) {
    setTrack('pdr', node, positions, popup);
}

function appendPDRTrack(node, positions, headings, popups, flags) {
    appendTrack('pdr', node, positions, headings, popups, flags);
}

function clearTracks() {
    if (state.tracks) {
        state.tracks.clearLayers();
    }
    state.drawings = {};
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
