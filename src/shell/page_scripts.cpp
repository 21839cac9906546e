#include "shell/page_scripts.h"

#include "host/json.h"

namespace velmora::shell {

std::string bridge_start_script(const std::string& command_key, const std::vector<std::string>& service_scripts) {
  std::string script = R"JS((function () {
"use strict";
if (window.velmoraShell) return;
var channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers[@@CHANNEL@@];
if (!channel) return;
var post = channel.postMessage.bind(channel);
var key = @@KEY@@;
var callbacks = new Map();
var nextCallback = 1;

function envelope(name, args) {
  if (args instanceof ArrayBuffer) return { key: key, name: name, bytes: Array.from(new Uint8Array(args)) };
  if (ArrayBuffer.isView(args)) {
    return { key: key, name: name, bytes: Array.from(new Uint8Array(args.buffer, args.byteOffset, args.byteLength)) };
  }
  var body;
  try { body = JSON.stringify(args); } catch (e) { body = undefined; }
  return typeof body === "string" ? { key: key, name: name, body: body } : { key: key, name: name };
}

function invoke(name, args) {
  return new Promise(function (resolve, reject) {
    var message;
    try {
      message = envelope(String(name), args === undefined ? {} : args);
    } catch (e) {
      reject("The command name cannot be read as a text");
      return;
    }
    post(message).then(function (reply) {
      // A call the host dropped gets no answer: its promise stays pending.
      if (typeof reply !== "string") return;
      var answer;
      try { answer = JSON.parse(reply); } catch (e) { reject("The host's answer is not JSON"); return; }
      if (answer.ok) resolve(answer.value); else reject(String(answer.error));
    }, function (e) {
      reject(String(e && e.message !== undefined ? e.message : e));
    });
  });
}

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

var shell = { invoke: invoke, registerCallback: registerCallback, unregisterCallback: unregisterCallback };
Object.defineProperty(shell, Symbol.for("velmora.deliver"), { value: deliver });
)JS";
  auto replace = [&](const std::string& marker, const std::string& value) {
    script.replace(script.find(marker), marker.size(), value);
  };
  replace("@@CHANNEL@@", Json(kBridgeChannel).dump());
  replace("@@KEY@@", Json(command_key).dump());
  for (const auto& part : service_scripts) {
    script += "(function () {\n" + part + "\n})();\n";
  }
  script += R"JS(Object.defineProperty(window, "velmoraShell", {
  value: Object.freeze(shell), enumerable: false, configurable: false, writable: false
});
})();
)JS";
  return script;
}

}  // namespace velmora::shell
