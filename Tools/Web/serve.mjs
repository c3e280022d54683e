// Serves the browser's show (build/web/) on http://localhost:PORT/, each file
// gzip-compressed for browsers that take it: a visit transfers about a
// quarter of the bytes the files hold. Any static web server that compresses
// does as well.
//
// node Tools/Web/serve.mjs [DIR] [PORT], by default build/web and 8000.

import fs from 'fs';
import http from 'http';
import path from 'path';
import zlib from 'zlib';

const [folder = 'build/web', port = '8000'] = process.argv.slice(2);
const Types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.wasm': 'application/wasm',
                '.json': 'application/json', '.png': 'image/png' };
// Compressed once per file version.
const compressed = new Map();

http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = path.join(folder, path.normalize(name === '/' ? '/index.html' : name));
    fs.stat(file, (error, stat) => {
        if (error || !stat.isFile()) {
            response.writeHead(404);
            response.end();
            return;
        }
        const headers = { 'Content-Type': Types[path.extname(file)] || 'application/octet-stream' };
        const bytes = fs.readFileSync(file);
        if (!/\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
            response.writeHead(200, headers);
            response.end(bytes);
            return;
        }
        const key = `${file} ${stat.mtimeMs} ${stat.size}`;
        if (!compressed.has(key))
            compressed.set(key, zlib.gzipSync(bytes, { level: 9 }));
        response.writeHead(200, { ...headers, 'Content-Encoding': 'gzip' });
        response.end(compressed.get(key));
    });
}).listen(Number(port), () => console.log(`serving ${folder} on http://localhost:${port}/index.html`));
