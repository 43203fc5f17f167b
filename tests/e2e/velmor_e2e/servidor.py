"""The HTTPS stand-in for the web application and for every other test host.

One threaded server on 127.0.0.1:443 answers every name the scenario maps there; the
certificate carries all of them, so no SNI routing is needed and a route may name the host it
is for. Each test scripts it:

    s.ruta("/", cuerpo="<!doctype html>...")                 # 200 text/html
    s.ruta("/", host="other.example", estado=500)            # per host
    s.redireccion("/salir", "https://other.example/")       # 302 with Location
    s.ruta("/x", cabeceras=[("Set-Cookie", "a=1; Secure")])  # any headers, repeated names too
    s.ruta("/lento", sin_respuesta=True)                     # reads the request, never answers
    s.mudo(True)                                             # accepts TCP, never says a word
    s.portazo(True)                                          # accepts TCP, closes it at once
    s.ruta("/x", cortar=True)                                # reads the request, hangs up
    s.ruta("/x", cuerpo=pagina, cortar=100)                  # hangs up 100 bytes into the body
    s.ruta("/x", cuerpo=pagina, estancar=100)                # 100 bytes of body, then silence
    s.ruta("/x", cuerpo=pagina, http10=True, cortar=100)     # the same cut from an HTTP/1.0 server
    s.ruta("/", estado=204, cuando=lambda p: p.es_navegacion)  # only for the requests it takes
    s.cortar_conexiones()                                    # drops every open connection
    s.parar(); s.arrancar()                                  # refused connections, then back

and reads what happened: every request in order with its method, host, path, headers, body and
arrival time; every report a page sent to /informe; every connection and failed handshake.

/informe is answered on every host unless a route takes it: a GET records its query, a POST
its body (decoded as JSON when it is JSON), and both answer 204 with CORS headers that echo
the caller's origin, so a page of any origin, the private scheme included, can report.
GUION_DE_INFORME gives pages a one-line informar({...}) for it.
"""

import dataclasses
import http.server
import json
import re
import socket
import socketserver
import ssl
import threading
import time
import urllib.parse

from . import comun

# For pages served by the stand-in: informar(datos) posts datos as JSON to /informe on the
# page's own origin and returns the fetch's promise.
GUION_DE_INFORME = ("<script>function informar(d){return fetch('/informe',"
                    "{method:'POST',cache:'no-store',body:JSON.stringify(d)})}</script>")


@dataclasses.dataclass
class Peticion:
    numero: int  # order of arrival, from 0
    tiempo: float  # time.monotonic() when the request line and headers had been read
    metodo: str
    host: str  # the Host header without a port
    ruta: str  # the request target: path and query as sent
    cabeceras: list  # [(name, value)] in the order sent
    cuerpo: bytes

    @property
    def camino(self):
        return urllib.parse.urlsplit(self.ruta).path

    @property
    def consulta(self):
        return urllib.parse.parse_qs(urllib.parse.urlsplit(self.ruta).query,
                                     keep_blank_values=True)

    def cabecera(self, nombre, por_defecto=None):
        nombre = nombre.lower()
        for clave, valor in self.cabeceras:
            if clave.lower() == nombre:
                return valor
        return por_defecto

    @property
    def acepta(self):
        return self.cabecera("Accept", "")

    @property
    def es_navegacion(self):
        """A document load (navigation or frame) asks for HTML first; a fetch() asks */*."""
        return self.acepta.startswith("text/html")

    def __str__(self):
        return f"#{self.numero} {self.metodo} https://{self.host}{self.ruta} Accept={self.acepta!r}"


@dataclasses.dataclass
class Informe:
    tiempo: float
    host: str
    origen: str  # the Origin header, when the page sent one
    datos: object  # dict/list/str decoded from the body or the query


@dataclasses.dataclass
class Respuesta:
    estado: int = 200
    cuerpo: bytes = b""
    tipo: str = "text/html; charset=utf-8"
    cabeceras: list = dataclasses.field(default_factory=list)


@dataclasses.dataclass
class _Ruta:
    ruta: object  # a path (exact match, query ignored) or a compiled regular expression
    host: str
    metodo: str
    respuesta: Respuesta
    retraso: float
    sin_respuesta: bool
    manejador: object
    cortar: bool = False
    estancar: object = False
    http10: bool = False
    cuando: object = None

    def sirve_para(self, peticion):
        if self.host is not None and self.host != peticion.host:
            return False
        if self.metodo is not None and self.metodo != peticion.metodo:
            return False
        if isinstance(self.ruta, re.Pattern):
            encaja = self.ruta.fullmatch(peticion.camino) is not None
        else:
            encaja = self.ruta == peticion.camino
        return encaja and (self.cuando is None or bool(self.cuando(peticion)))


def _como_lista(cabeceras):
    if cabeceras is None:
        return []
    if isinstance(cabeceras, dict):
        return list(cabeceras.items())
    return list(cabeceras)


def _como_bytes(cuerpo):
    return cuerpo.encode() if isinstance(cuerpo, str) else bytes(cuerpo)


class Servidor:
    def __init__(self, certificados, direccion="127.0.0.1", puerto=443):
        self._contexto = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self._contexto.load_cert_chain(certificados.certificado, certificados.clave)
        # HTTP/1.1 only: the server speaks nothing else, so it must not let ALPN pick h2.
        self._contexto.set_alpn_protocols(["http/1.1"])
        self._direccion = (direccion, puerto)
        self._cerrojo = threading.Lock()
        self._rutas = []
        self._peticiones = []
        self._informes = []
        self._conexiones = []
        self._fallos_tls = []
        self._mudo = False
        self._portazo = False
        self._http = None
        self._hilo = None
        self._parada = threading.Event()
        self._sockets_abiertos = set()

    # --- scripting -------------------------------------------------------------------------

    def ruta(self, ruta, cuerpo=b"", estado=200, tipo="text/html; charset=utf-8",
             cabeceras=None, host=None, metodo=None, retraso=0.0, sin_respuesta=False,
             manejador=None, cortar=False, estancar=False, http10=False, cuando=None):
        """Adds a route. The newest route that fits a request answers it, so a test can
        override an earlier one. `manejador(peticion) -> Respuesta` answers instead of the
        fixed fields when given; `retraso` waits that many seconds before answering;
        `sin_respuesta` reads the request and then keeps the connection silent until the
        server stops; `cortar` reads the request and closes the connection without a byte of
        answer, or, given a number, after the headers and that many bytes of the body; `estancar`,
        a number, sends the headers and that many bytes of the body and then keeps the
        connection open and silent until the server stops; `http10` answers as an HTTP/1.0
        server, which closes the connection after each answer. `manejador` runs before any of
        them, so it can change the server for what follows. `cuando(peticion)`, given, lets the
        route answer only the requests for which it is true (asked once for each request that fits
        the rest)."""
        if isinstance(ruta, str) and not ruta.startswith("/"):
            raise ValueError(f"una ruta empieza por '/': {ruta!r}")
        nueva = _Ruta(ruta=ruta, host=host, metodo=metodo,
                      respuesta=Respuesta(estado, _como_bytes(cuerpo), tipo,
                                          _como_lista(cabeceras)),
                      retraso=retraso, sin_respuesta=sin_respuesta, manejador=manejador,
                      cortar=cortar, estancar=estancar, http10=http10, cuando=cuando)
        with self._cerrojo:
            self._rutas.append(nueva)

    def redireccion(self, ruta, destino, estado=302, host=None, cabeceras=None):
        self.ruta(ruta, estado=estado, host=host, tipo="text/plain",
                  cabeceras=[("Location", destino)] + _como_lista(cabeceras))

    def quitar_rutas(self):
        with self._cerrojo:
            self._rutas.clear()

    def mudo(self, callado=True):
        """While on, new connections are accepted and then left without a TLS handshake or any
        byte, until the server stops: a server that never answers."""
        self._mudo = callado

    def portazo(self, cerrar=True):
        """While on, new connections are accepted and closed at once, before any TLS byte: each
        attempt of a client fails at once, and is still counted in conexiones()."""
        self._portazo = cerrar

    def cortar_conexiones(self):
        """Shuts every open connection down, kept-alive ones included, without a word."""
        with self._cerrojo:
            abiertos = list(self._sockets_abiertos)
        for s in abiertos:
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    # --- life ------------------------------------------------------------------------------

    @property
    def activo(self):
        return self._http is not None

    def arrancar(self):
        if self._http is not None:
            return
        self._parada = threading.Event()
        self._http = _ServidorHttp(self._direccion, self)
        self._hilo = threading.Thread(target=self._http.serve_forever,
                                      kwargs={"poll_interval": 0.1}, daemon=True,
                                      name="servidor-https")
        self._hilo.start()

    def parar(self):
        """Stops listening (new connections are refused) and drops every open connection."""
        if self._http is None:
            return
        self._parada.set()
        self._http.shutdown()
        self._http.server_close()
        with self._cerrojo:
            abiertos = list(self._sockets_abiertos)
        for s in abiertos:
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        self._hilo.join(timeout=10)
        self._http = None

    # --- what happened ---------------------------------------------------------------------

    def marca(self):
        """The number of requests so far: pass it as `desde` to wait only for later ones."""
        with self._cerrojo:
            return len(self._peticiones)

    def peticiones(self, ruta=None, host=None, metodo=None, desde=0):
        with self._cerrojo:
            lista = list(self._peticiones[desde:])
        return [p for p in lista
                if (ruta is None or p.camino == ruta) and (host is None or p.host == host)
                and (metodo is None or p.metodo == metodo)]

    def esperar_peticion(self, ruta=None, host=None, metodo=None, predicado=None, desde=0,
                         tiempo=comun.ESPERA_NORMAL):
        """Waits for the first request (from index `desde` on) that fits, and returns it."""
        def buscar():
            for p in self.peticiones(ruta=ruta, host=host, metodo=metodo, desde=desde):
                if predicado is None or predicado(p):
                    return p
            return None
        que = f"una petición {metodo or ''} {host or ''}{ruta or ''}".strip()
        return comun.esperar_hasta(buscar, tiempo, que=que)

    def informes(self):
        with self._cerrojo:
            return list(self._informes)

    def esperar_informe(self, predicado=None, tiempo=comun.ESPERA_NORMAL, desde=0):
        """Waits for a report to /informe (from index `desde` on) that fits `predicado(datos)`,
        and returns its data."""
        def buscar():
            for informe in self.informes()[desde:]:
                if predicado is None or predicado(informe.datos):
                    return informe
            return None
        return comun.esperar_hasta(buscar, tiempo, que="un informe de la página").datos

    def conexiones(self):
        """Times (monotonic) of every TCP connection accepted, answered or not."""
        with self._cerrojo:
            return list(self._conexiones)

    def fallos_tls(self):
        """Handshakes that failed, as text (for instance the client refusing the certificate)."""
        with self._cerrojo:
            return list(self._fallos_tls)

    def resumen(self):
        """Every request as one line each, for failure messages and artefacts."""
        return "\n".join(str(p) for p in self.peticiones()) or "(ninguna petición)"

    # --- used by the serving threads -------------------------------------------------------

    def _atender_conexion(self, conexion, cliente, http):
        with self._cerrojo:
            self._conexiones.append(time.monotonic())
            self._sockets_abiertos.add(conexion)
        try:
            if self._portazo:
                return
            if self._mudo:
                self._parada.wait()
                return
            conexion.settimeout(30)
            try:
                tls = self._contexto.wrap_socket(conexion, server_side=True)
            except (ssl.SSLError, OSError) as error:
                with self._cerrojo:
                    self._fallos_tls.append(str(error))
                return
            with self._cerrojo:
                self._sockets_abiertos.add(tls)
            try:
                _Manejador(tls, cliente, http)
            except OSError:
                pass
            finally:
                with self._cerrojo:
                    self._sockets_abiertos.discard(tls)
                try:
                    tls.close()
                except OSError:
                    pass
        finally:
            with self._cerrojo:
                self._sockets_abiertos.discard(conexion)
            conexion.close()

    def _registrar(self, metodo, host, ruta, cabeceras, cuerpo, tiempo):
        with self._cerrojo:
            peticion = Peticion(len(self._peticiones), tiempo, metodo, host, ruta, cabeceras,
                                cuerpo)
            self._peticiones.append(peticion)
            return peticion

    def _ruta_para(self, peticion):
        with self._cerrojo:
            for ruta in reversed(self._rutas):
                if ruta.sirve_para(peticion):
                    return ruta
        return None

    def _registrar_informe(self, peticion):
        if peticion.metodo == "GET":
            datos = {k: v[0] if len(v) == 1 else v for k, v in peticion.consulta.items()}
        else:
            texto = peticion.cuerpo.decode(errors="replace")
            try:
                datos = json.loads(texto)
            except ValueError:
                datos = texto
        with self._cerrojo:
            self._informes.append(Informe(peticion.tiempo, peticion.host,
                                          peticion.cabecera("Origin", ""), datos))


class _ServidorHttp(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True
    block_on_close = False

    def __init__(self, direccion, dueno):
        self.dueno = dueno
        super().__init__(direccion, None)

    def finish_request(self, request, client_address):
        # The handshake happens here, on the connection's own thread, so a client that never
        # completes it cannot hold up the accepting loop.
        self.dueno._atender_conexion(request, client_address, self)

    def shutdown_request(self, request):
        pass  # _atender_conexion closes its socket itself

    def handle_error(self, request, client_address):
        pass


class _Manejador(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = 120  # an idle kept-alive connection is dropped after this

    def log_message(self, formato, *args):
        pass

    def __getattr__(self, nombre):
        if nombre.startswith("do_"):
            return self._atender
        raise AttributeError(nombre)

    def _atender(self):
        tiempo = time.monotonic()
        largo = int(self.headers.get("Content-Length") or 0)
        cuerpo = self.rfile.read(largo) if largo else b""
        host = (self.headers.get("Host") or "").lower()
        if not host.startswith("[") and ":" in host:
            host = host.rsplit(":", 1)[0]
        dueno = self.server.dueno
        peticion = dueno._registrar(self.command, host, self.path, list(self.headers.items()),
                                    cuerpo, tiempo)
        ruta = dueno._ruta_para(peticion)
        if ruta is None and peticion.camino == "/informe":
            return self._informe(peticion)
        if ruta is None:
            return self._enviar(Respuesta(404, b"<!doctype html><title>404</title>sin ruta"))
        if ruta.retraso:
            dueno._parada.wait(ruta.retraso)
        if ruta.sin_respuesta:
            dueno._parada.wait()
            self.close_connection = True
            return
        respuesta = ruta.manejador(peticion) if ruta.manejador else ruta.respuesta
        if ruta.http10:
            self.protocol_version = "HTTP/1.0"
            self.close_connection = True
        if ruta.estancar is not False:
            self._enviar(respuesta, hasta=int(ruta.estancar))
            dueno._parada.wait()
            self.close_connection = True
            return
        if ruta.cortar is not False:
            if ruta.cortar is not True:
                self._enviar(respuesta, hasta=int(ruta.cortar))
            self.close_connection = True
            dueno.cortar_conexiones()
            return
        self._enviar(respuesta)

    def _informe(self, peticion):
        origen = peticion.cabecera("Origin")
        cabeceras = [("Access-Control-Allow-Origin", origen or "*"),
                     ("Access-Control-Allow-Methods", "GET, POST, OPTIONS"),
                     ("Access-Control-Allow-Headers",
                      peticion.cabecera("Access-Control-Request-Headers", "*")),
                     ("Cache-Control", "no-store")]
        if peticion.metodo != "OPTIONS":
            self.server.dueno._registrar_informe(peticion)
        self._enviar(Respuesta(204, b"", "text/plain", cabeceras))

    def _enviar(self, respuesta, hasta=None):
        self.send_response(respuesta.estado)
        nombres = {clave.lower() for clave, _ in respuesta.cabeceras}
        if "content-type" not in nombres and respuesta.estado not in (204, 304):
            self.send_header("Content-Type", respuesta.tipo)
        for clave, valor in respuesta.cabeceras:
            self.send_header(clave, valor)
        if respuesta.estado not in (204, 304):
            self.send_header("Content-Length", str(len(respuesta.cuerpo)))
        self.end_headers()
        if self.command != "HEAD" and respuesta.estado not in (204, 304):
            self.wfile.write(respuesta.cuerpo[:hasta])
            self.wfile.flush()
