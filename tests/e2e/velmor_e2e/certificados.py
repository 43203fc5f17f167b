"""A throw-away certificate authority and one server certificate for every test host.

Made with openssl at run time in a temporary folder; no key is ever committed. P-256 keys
keep the generation quick (well under a second), so each scenario may have its own.
"""

import dataclasses
import os
import subprocess


@dataclasses.dataclass(frozen=True)
class Certificados:
    autoridad: str  # PEM of the test authority: what is mounted as the system's trust store
    certificado: str  # PEM of the server certificate, signed by the authority
    clave: str  # its private key
    nombres: tuple  # the DNS names in the certificate's subjectAltName


def _openssl(*argumentos, carpeta):
    resultado = subprocess.run(["openssl", *argumentos], cwd=carpeta, capture_output=True,
                               text=True)
    if resultado.returncode != 0:
        raise RuntimeError(f"openssl {' '.join(argumentos[:2])} falló: {resultado.stderr}")


def crear(carpeta, nombres):
    """Creates the authority and a certificate valid for each name in `nombres` (DNS names)."""
    nombres = tuple(dict.fromkeys(nombres))
    os.makedirs(carpeta, exist_ok=True)
    curva = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    _openssl("req", "-x509", *curva, "-keyout", "ac.key", "-out", "ac.crt", "-days", "3",
             "-subj", "/CN=Autoridad de pruebas de Velmor",
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign", carpeta=carpeta)
    _openssl("req", "-new", *curva, "-keyout", "servidor.key", "-out", "servidor.csr",
             "-subj", f"/CN={nombres[0]}", carpeta=carpeta)
    with open(os.path.join(carpeta, "extensiones.cnf"), "w") as f:
        f.write("basicConstraints=critical,CA:FALSE\n"
                "keyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=serverAuth\n"
                "subjectAltName=" + ",".join(f"DNS:{n}" for n in nombres) + "\n")
    _openssl("x509", "-req", "-in", "servidor.csr", "-CA", "ac.crt", "-CAkey", "ac.key",
             "-CAcreateserial", "-days", "3", "-out", "servidor.crt",
             "-extfile", "extensiones.cnf", carpeta=carpeta)
    return Certificados(autoridad=os.path.join(carpeta, "ac.crt"),
                        certificado=os.path.join(carpeta, "servidor.crt"),
                        clave=os.path.join(carpeta, "servidor.key"), nombres=nombres)
