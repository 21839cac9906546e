// TCP ports on 127.0.0.1: who listens where, and ports to name to a program before it starts.
import fs from 'node:fs';
import net from 'node:net';

// The range the system hands out by itself: to a listener on "any free port" and to the
// local end of an outgoing connection.
export function systemPortRange() {
  try {
    const [low, high] = fs.readFileSync('/proc/sys/net/ipv4/ip_local_port_range', 'utf8').trim().split(/\s+/).map(Number);
    if (low > 0 && high >= low) return { low, high };
  } catch {
    // not readable: the usual range
  }
  return { low: 32768, high: 60999 };
}

function canBind(port) {
  return new Promise((resolve) => {
    const server = net.createServer();
    server.once('error', () => resolve(false));
    server.listen(port, '127.0.0.1', () => server.close(() => resolve(true)));
  });
}

// A free port for a program that must be told its port before it starts (the web view's
// inspector server refuses port 0). A port from the system's own range goes to the next process
// that asks for any free port or connects out, so it can be gone before the program binds it; a
// port below that range is taken only by a process naming that very port.
export async function freePortOutsideSystemRange() {
  const { low, high } = systemPortRange();
  const [first, end] = low > 2048 ? [Math.max(1024, low - 10000), low] : [high + 1, Math.min(65536, high + 10001)];
  if (end <= first) throw new Error(`the system hands out every port itself (${low}-${high})`);
  for (let attempt = 0; attempt < 200; attempt++) {
    const port = first + Math.floor(Math.random() * (end - first));
    if (await canBind(port)) return port;
  }
  throw new Error(`no free port in ${first}-${end - 1}`);
}

// Socket inodes of the process's open descriptors.
function socketInodes(pid) {
  const inodes = new Set();
  let fds;
  try {
    fds = fs.readdirSync(`/proc/${pid}/fd`);
  } catch {
    return inodes;  // ended
  }
  for (const fd of fds) {
    try {
      const match = /^socket:\[(\d+)\]$/.exec(fs.readlinkSync(`/proc/${pid}/fd/${fd}`));
      if (match) inodes.add(match[1]);
    } catch {
      // closed meanwhile
    }
  }
  return inodes;
}

const LISTEN = '0A';
const loopbackOrAny = new Set(['0100007F', '00000000']);  // 127.0.0.1, 0.0.0.0 as /proc shows them

// The ports the process itself listens on that a connection to 127.0.0.1 reaches.
export function listeningPorts(pid) {
  const inodes = socketInodes(pid);
  const ports = [];
  if (inodes.size === 0) return ports;
  for (const line of fs.readFileSync('/proc/net/tcp', 'utf8').split('\n').slice(1)) {
    const fields = line.trim().split(/\s+/);
    if (fields.length < 10 || fields[3] !== LISTEN || !inodes.has(fields[9])) continue;
    const [address, port] = fields[1].split(':');
    if (loopbackOrAny.has(address)) ports.push(parseInt(port, 16));
  }
  return ports;
}

// Whether anything answers on the port.
export function portInUse(port) {
  return new Promise((resolve) => {
    const socket = net.connect({ host: '127.0.0.1', port });
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });
}
