"""A stand-in for speech-dispatcher: speaks its socket protocol (SSIP) on a unix socket, as
libspeechd reaches it through SPEECHD_ADDRESS=unix_socket:PATH, and keeps what it was told to
say instead of saying it.

    server = SsipServer(path); ...; server.spoken -> [(language, text), ...]; server.close()
"""
import os
import socket
import threading


class SsipServer:
    def __init__(self, path):
        self.path = path
        self.spoken = []  # (language, text) in the order they came
        self.commands = []  # every command line, as sent
        self.clients = []  # the CLIENT_NAME each connection gave
        self._lock = threading.Lock()
        self._sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._sock.bind(path)
        self._sock.listen(4)
        self._thread = threading.Thread(target=self._accept, daemon=True)
        self._thread.start()

    def address(self):
        return "unix_socket:" + self.path

    def close(self):
        self._sock.close()
        if os.path.exists(self.path):
            os.unlink(self.path)

    def texts(self):
        with self._lock:
            return [t for _, t in self.spoken]

    def _accept(self):
        while True:
            try:
                conn, _ = self._sock.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    def _serve(self, conn):
        buf = b""
        language = "en"
        receiving = None  # the lines of a message being received
        msg_id = 0

        def reply(*lines):
            # Every line but the last has a '-' after its code, the last a space.
            out = "".join("%s-%s\r\n" % (c, t) for c, t in lines[:-1]) + "%s %s\r\n" % lines[-1]
            conn.sendall(out.encode())

        with conn:
            while True:
                try:
                    data = conn.recv(4096)
                except OSError:
                    return
                if not data:
                    return
                buf += data
                while b"\r\n" in buf:
                    raw, buf = buf.split(b"\r\n", 1)
                    line = raw.decode("utf-8", "replace")
                    if receiving is not None:
                        if line == ".":
                            msg_id += 1
                            with self._lock:
                                self.spoken.append((language, "\n".join(receiving)))
                            receiving = None
                            reply(("225", str(msg_id)), ("225", "OK MESSAGE QUEUED"))
                        else:
                            # A line of the text that began with a dot came with it doubled.
                            receiving.append(line[1:] if line.startswith("..") else line)
                        continue
                    with self._lock:
                        self.commands.append(line)
                    words = line.split(" ")
                    verb = words[0].upper()
                    what = words[2].upper() if verb == "SET" and len(words) > 2 else ""
                    if verb == "SPEAK":
                        receiving = []
                        reply(("230", "OK RECEIVING DATA"))
                    elif verb == "QUIT":
                        reply(("231", "HAPPY HACKING"))
                        return
                    elif what == "CLIENT_NAME":
                        with self._lock:
                            self.clients.append(" ".join(words[3:]))
                        reply(("208", "OK CLIENT NAME SET"))
                    elif what == "LANGUAGE":
                        language = " ".join(words[3:])
                        reply(("201", "OK LANGUAGE SET"))
                    elif what == "PRIORITY":
                        reply(("202", "OK PRIORITY SET"))
                    elif verb == "HISTORY":
                        reply(("245", "1"), ("249", "OK CLIENT ID SENT"))
                    else:
                        reply(("200", "OK"))
