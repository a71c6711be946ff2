// Loaded into HyperFrames before its own code. The browsers that draw a take's frames send every
// request through a proxy that leads nowhere, loopback included; a server that this process
// opens on loopback to serve the take is the one exception, added here as it starts listening,
// before any browser is launched with this environment.
"use strict";

const net = require("node:net");

const listen = net.Server.prototype.listen;
net.Server.prototype.listen = function (...args) {
  this.once("listening", () => {
    const where = this.address();
    if (!where || typeof where !== "object") return;
    const loopback = where.address === "::1" || /^127\.\d+\.\d+\.\d+$/.test(where.address);
    if (!loopback) return;
    // HyperFrames names some of its servers "localhost", which leads to the same one.
    const host = where.family === "IPv6" ? `[${where.address}]` : where.address;
    const own = [`${host}:${where.port}`, `localhost:${where.port}`];
    for (const name of ["no_proxy", "NO_PROXY"]) {
      const kept = (process.env[name] || "").split(",").filter(Boolean);
      process.env[name] = [...kept, ...own].join(",");
    }
  });
  return listen.apply(this, args);
};

// WebRTC sends its own UDP, past any proxy and the page's policy, to the STUN and TURN servers a
// page names, loopback included: a browser launched from here keeps WebRTC to the proxy. And a
// window that a page opens would hold none of the page's policy, so it opens none.
const childProcess = require("node:child_process");
const { syncBuiltinESMExports } = require("node:module");
const rules = [
  "--force-webrtc-ip-handling-policy=disable_non_proxied_udp",
  "--block-new-web-contents",
];
const isBrowser = (args) =>
  Array.isArray(args) && args.some((arg) => String(arg).startsWith("--remote-debugging-"));
for (const name of ["spawn", "execFile"]) {
  const original = childProcess[name];
  childProcess[name] = function (file, args, ...rest) {
    if (isBrowser(args)) args = [...args, ...rules.filter((rule) => !args.includes(rule))];
    return original.call(this, file, args, ...rest);
  };
}
syncBuiltinESMExports();
