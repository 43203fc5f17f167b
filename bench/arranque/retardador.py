"""A slow link on loopback: a TCP proxy that delays every byte by half a round trip each way.

The kernel of the benchmark's machine has no netem, so the delay is made here, in user space:
each direction of each connection is a delay line (a reader that stamps every chunk with the
time it must leave, and a writer that sends it then), so a burst is not delayed once per chunk
and the bytes keep their order. The loopback completes a TCP handshake at once, where a real
link takes a round trip before the client may send: a new connection's first bytes toward the
server therefore leave one round trip later as well. The bandwidth is the loopback's.

    with Retardador(("127.0.0.1", 443), ("127.0.0.1", 4443), ida_y_vuelta=0.2):
        ...   # clients of 127.0.0.1:443 reach the server on 4443 through a 200 ms round trip
"""

import collections
import socket
import threading
import time


class _Linea(threading.Thread):
    """One direction of one connection: from `origen` to `destino`, each chunk sent `retraso`
    seconds after it was read, and none before `no_antes` (a monotonic time)."""

    def __init__(self, origen, destino, retraso, no_antes=0.0):
        super().__init__(daemon=True)
        self.origen, self.destino = origen, destino
        self.retraso, self.no_antes = retraso, no_antes
        self.cola = collections.deque()
        self.hay = threading.Condition()

    def run(self):
        escritor = threading.Thread(target=self._escribir, daemon=True)
        escritor.start()
        while True:
            try:
                trozo = self.origen.recv(65536)
            except OSError:
                trozo = b""
            salida = max(time.monotonic(), self.no_antes) + self.retraso
            with self.hay:
                self.cola.append((salida, trozo))
                self.hay.notify()
            if not trozo:
                break
        escritor.join()

    def _escribir(self):
        while True:
            with self.hay:
                while not self.cola:
                    self.hay.wait()
                salida, trozo = self.cola.popleft()
            espera = salida - time.monotonic()
            if espera > 0:
                time.sleep(espera)
            try:
                if not trozo:
                    self.destino.shutdown(socket.SHUT_WR)
                    return
                self.destino.sendall(trozo)
            except OSError:
                return


class Retardador:
    def __init__(self, escucha, destino, ida_y_vuelta):
        self.escucha, self.destino, self.ida_y_vuelta = escucha, destino, ida_y_vuelta
        self._socket = None
        self._hilo = None
        self._abiertos = []
        self._cerrojo = threading.Lock()

    def __enter__(self):
        self.arrancar()
        return self

    def __exit__(self, *_):
        self.parar()
        return False

    def arrancar(self):
        self._socket = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._socket.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._socket.bind(self.escucha)
        self._socket.listen(64)
        self._hilo = threading.Thread(target=self._aceptar, daemon=True, name="retardador")
        self._hilo.start()

    def parar(self):
        if self._socket is None:
            return
        try:
            self._socket.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self._socket.close()
        self._socket = None
        with self._cerrojo:
            abiertos, self._abiertos = self._abiertos, []
        for s in abiertos:
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            s.close()

    def _aceptar(self):
        while True:
            try:
                cliente, _ = self._socket.accept()
            except OSError:
                return
            aceptado = time.monotonic()
            try:
                servidor = socket.create_connection(self.destino)
            except OSError:
                cliente.close()
                continue
            for s in (cliente, servidor):
                s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            with self._cerrojo:
                self._abiertos += [cliente, servidor]
            media = self.ida_y_vuelta / 2
            _Linea(cliente, servidor, media, no_antes=aceptado + self.ida_y_vuelta).start()
            _Linea(servidor, cliente, media).start()
