# A local update server for the update check's tests. Arguments: status
# (0 holds every answer until the server ends), body file, certificate and
# key (or "-" for plain HTTP). Prints "PORT <n>", then one line per request.
import http.server
import ssl
import sys
import threading

status, body_file, cert, key = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
held = threading.Event()


class Handler(http.server.BaseHTTPRequestHandler):
    def answer(self):
        length = self.headers.get("Content-Length", "0")
        print(self.command, self.path, length, flush=True)
        if status == 0:
            held.wait()
            return
        with open(body_file, "rb") as body:
            data = body.read()
        self.send_response(status)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    do_GET = answer
    do_POST = answer

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
if cert != "-":
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
print("PORT", server.server_address[1], flush=True)
server.serve_forever()
