// The start script of every page of the shell's own scheme. It is not one of the page's
// files: the shell embeds this text and injects it at document start as one call of this
// function, (<this file>)(channel name, per-launch command key, [service start-up code]),
// each of those values written as JSON. It publishes the frozen `window.velmoraShell`
// object: invoke, invokeBytes, the callbacks that host events are delivered to, and what
// each service's start-up code (called with that object and `invoke`) adds to it.
// The file is that one function expression and nothing after it.
(function (channelName, key, services) {
  "use strict";
  if (window.velmoraShell) return;
  var channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers[channelName];
  if (!channel) return;
  var post = channel.postMessage.bind(channel);
  var callbacks = new Map();
  var nextCallback = 1;

  function envelope(name, args) {
    if (args instanceof ArrayBuffer) return { key: key, name: name, bytes: Array.from(new Uint8Array(args)) };
    if (ArrayBuffer.isView(args)) {
      return { key: key, name: name, bytes: Array.from(new Uint8Array(args.buffer, args.byteOffset, args.byteLength)) };
    }
    var body;
    try { body = JSON.stringify(args); } catch { body = undefined; }
    return typeof body === "string" ? { key: key, name: name, body: body } : { key: key, name: name };
  }

  // A byte array's JSON text read straight into a Uint8Array, one element a step and without an
  // array of numbers; null for any text not of the plain form "[n,n,...]" (0 to 255, no
  // leading zero). The "]" at the end stops every look-ahead.
  function bytesFromText(text) {
    var last = text.length - 1;
    if (last < 1 || text.charCodeAt(last) !== 93) return null;
    var bytes = new Uint8Array(last >> 1);
    if (last === 1) return bytes;
    var k = 0, i = 1;
    while (i < last) {
      var d0 = text.charCodeAt(i) - 48, d1 = text.charCodeAt(i + 1) - 48, value, length;
      if (d0 < 0 || d0 > 9) return null;
      if (d1 < 0 || d1 > 9) {
        value = d0, length = 1;
      } else {
        var d2 = text.charCodeAt(i + 2) - 48;
        if (d0 === 0) return null;
        if (d2 < 0 || d2 > 9) value = d0 * 10 + d1, length = 2;
        else value = d0 * 100 + d1 * 10 + d2, length = 3;
      }
      if (value > 255) return null;
      var next = i + length;
      if (next !== last && text.charCodeAt(next) !== 44) return null;
      bytes[k++] = value;
      i = next + 1;
    }
    if (i !== last + 1) return null;
    return k === bytes.length ? bytes : bytes.slice(0, k);
  }

  // A byte-array answer comes as its JSON text alone (it starts with "["); every other answer
  // in an envelope. `invoke` gives the JSON value, `invokeBytes` a byte array as a Uint8Array.
  function call(name, args, bytesAsNumbers) {
    return new Promise(function (resolve, reject) {
      var message;
      try {
        message = envelope(String(name), args === undefined ? {} : args);
      } catch {
        reject("The command name cannot be read as a text");
        return;
      }
      post(message).then(function (reply) {
        // A call the host dropped gets no answer: its promise stays pending.
        if (typeof reply !== "string") return;
        if (reply.charCodeAt(0) === 91) {
          var bytes = bytesAsNumbers ? null : bytesFromText(reply);
          if (bytes) { resolve(bytes); return; }
          try { resolve(JSON.parse(reply)); } catch { reject("The host's answer is not JSON"); }
          return;
        }
        var answer;
        try { answer = JSON.parse(reply); } catch { reject("The host's answer is not JSON"); return; }
        if (answer.ok) resolve(answer.value); else reject(String(answer.error));
      }, function (e) {
        reject(String(e && e.message !== undefined ? e.message : e));
      });
    });
  }

  function invoke(name, args) { return call(name, args, true); }

  function invokeBytes(name, args) { return call(name, args, false); }

  function registerCallback(fn) {
    if (typeof fn !== "function") throw new TypeError("registerCallback takes a function");
    var id = nextCallback++;
    callbacks.set(id, fn);
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function deliver(id, data) {
    var fn = callbacks.get(id);
    if (!fn) return;
    try { fn(data); } catch (e) { console.error(e); }
  }

  var shell = {
    invoke: invoke, invokeBytes: invokeBytes, registerCallback: registerCallback, unregisterCallback: unregisterCallback
  };
  Object.defineProperty(shell, Symbol.for("velmora.deliver"), { value: deliver });
  services.forEach(function (start) { start(shell, invoke); });
  Object.defineProperty(window, "velmoraShell", {
    value: Object.freeze(shell), enumerable: false, configurable: false, writable: false
  });
})
