"""The Debian package, made the way scripts/empaquetar.sh makes it (a build tree of its own,
configured as the package's build, then CPack): its fields, what it installs and where, the
desktop entry and AppStream metadata as the package carries them, each checked by the
validator the desktop's own tools use, and the whole package by lintian, which must find no
error and no warning.

The package is this Debian release's (the one the tests run on): one is built for each, since
each links its release's libraries. The package's build tree is kept beside this build tree
(paquete/), so a second run is quick; the package goes to a temporary folder and nothing is
installed on the machine. Its files are unpacked with dpkg-deb and judged there. Then, as
root, it is installed with apt into a clean system of the same release (made once and kept by
scripts/sistema-debian.sh, and seen through a throw-away layer), started from its desktop
entry, and purged.
"""

import os
import shutil
import struct
import subprocess
import tempfile
import unittest

CONSTRUCCION = os.environ.get("VELMOR_CONSTRUCCION")
IDENTIFICADOR = os.environ.get("VELMOR_IDENTIFICADOR", "app.velmor.escritorio")
MANTENEDOR = os.environ.get("VELMOR_MANTENEDOR", "")
RAIZ = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
EMPAQUETAR = os.path.join(RAIZ, "scripts", "empaquetar.sh")
SISTEMA = os.path.join(RAIZ, "scripts", "sistema-debian.sh")
EN_LIMPIO = os.path.join(RAIZ, "tests", "e2e", "herramientas", "paquete_en_limpio.sh")


def version_de_debian():
    with open("/etc/os-release") as f:
        campos = dict(linea.rstrip("\n").split("=", 1) for linea in f if "=" in linea)
    return campos.get("VERSION_ID", "").strip('"')


def root_de_verdad():
    """Root of the machine, not the root of a user namespace (unshare -r), where dpkg cannot
    give files to the system's own users."""
    if os.geteuid() != 0:
        return False
    with open("/proc/self/uid_map") as f:
        return f.read().split() == ["0", "0", "4294967295"]


def ejecutar(*orden, **opciones):
    r = subprocess.run(list(orden), capture_output=True, text=True, **opciones)
    if r.returncode != 0:
        raise AssertionError(f"{' '.join(orden)} falló ({r.returncode}):\n{r.stdout}\n{r.stderr}")
    return r.stdout


class PaqueteDebian(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not CONSTRUCCION:
            raise unittest.SkipTest("VELMOR_CONSTRUCCION no está definido (CTest lo define)")
        for orden in ("cpack", "dpkg-deb", "dpkg-shlibdeps", "desktop-file-validate",
                      "appstreamcli", "lintian"):
            if shutil.which(orden) is None:
                raise unittest.SkipTest(f"falta {orden}")
        cls.carpeta = tempfile.mkdtemp(prefix="velmor-paquete-")
        cls.debian = version_de_debian()
        ejecutar(EMPAQUETAR, "--debian", cls.debian, cls.carpeta, env={
            **os.environ, "VELMOR_CONSTRUCCION_DEL_PAQUETE": os.path.join(CONSTRUCCION, "paquete")})
        paquetes = [f for f in os.listdir(cls.carpeta) if f.endswith(".deb")]
        assert len(paquetes) == 1, paquetes
        cls.deb = os.path.join(cls.carpeta, paquetes[0])
        cls.raiz = os.path.join(cls.carpeta, "raiz")
        ejecutar("dpkg-deb", "-x", cls.deb, cls.raiz)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.carpeta, ignore_errors=True)

    def campo(self, nombre):
        return ejecutar("dpkg-deb", "-f", self.deb, nombre).strip()

    def test_los_campos_del_paquete(self):
        version = f"1.0.0+deb{self.debian}"
        self.assertEqual(os.path.basename(self.deb), f"velmor-escritorio_{version}_amd64.deb")
        self.assertEqual(self.campo("Package"), "velmor-escritorio")
        self.assertEqual(self.campo("Version"), version)
        resumen, *descripcion = self.campo("Description").split("\n")
        self.assertEqual(resumen, "Velmor de escritorio")
        self.assertGreaterEqual(len(descripcion), 2)  # an extended description
        self.assertRegex(MANTENEDOR, r"^[^<>]+ <[^@<>\s]+@[^@<>\s]+>$")
        self.assertEqual(self.campo("Maintainer"), MANTENEDOR)
        # dpkg-shlibdeps found the libraries the program links.
        dependencias = self.campo("Depends")
        for biblioteca in ("libgtk-4-1", "libwebkitgtk-6.0-4", "libc6"):
            self.assertIn(biblioteca, dependencias)
        # ICU under its release's name: what makes one package per release.
        self.assertIn({"12": "libicu72", "13": "libicu76"}.get(self.debian, "libicu"),
                      dependencias)
        # The spelling dictionaries are recommended, not required.
        self.assertEqual(self.campo("Recommends"), "hunspell-es, hunspell-en-us")

    def test_instala_el_programa_la_entrada_los_metadatos_y_los_iconos(self):
        ficheros = set()
        for carpeta, _, nombres in os.walk(self.raiz):
            ficheros |= {os.path.relpath(os.path.join(carpeta, n), self.raiz) for n in nombres}
        esperados = {
            "usr/bin/velmor",
            f"usr/share/applications/{IDENTIFICADOR}.desktop",
            f"usr/share/metainfo/{IDENTIFICADOR}.metainfo.xml",
            f"usr/share/icons/hicolor/32x32/apps/{IDENTIFICADOR}.png",
            f"usr/share/icons/hicolor/128x128/apps/{IDENTIFICADOR}.png",
            f"usr/share/icons/hicolor/256x256/apps/{IDENTIFICADOR}.png",
            "usr/share/doc/velmor-escritorio/copyright",
            "usr/share/doc/velmor-escritorio/changelog.gz",
            "usr/share/man/man1/velmor.1.gz",
        }
        self.assertEqual(ficheros, esperados)
        self.assertTrue(os.access(os.path.join(self.raiz, "usr/bin/velmor"), os.X_OK))
        for tamano in (32, 128, 256):
            icono = os.path.join(self.raiz, f"usr/share/icons/hicolor/{tamano}x{tamano}/apps",
                                 IDENTIFICADOR + ".png")
            with open(icono, "rb") as f:
                cabecera = f.read(24)
            self.assertEqual(cabecera[:8], b"\x89PNG\r\n\x1a\n")
            self.assertEqual(struct.unpack(">II", cabecera[16:24]), (tamano, tamano))

    def test_la_entrada_de_escritorio_pasa_desktop_file_validate(self):
        entrada = os.path.join(self.raiz, "usr/share/applications", IDENTIFICADOR + ".desktop")
        r = subprocess.run(["desktop-file-validate", entrada], capture_output=True, text=True)
        self.assertEqual((r.returncode, r.stdout + r.stderr), (0, ""))
        with open(entrada) as f:
            texto = f.read()
        self.assertIn("\nName=Velmor\n", texto)
        self.assertIn("\nExec=velmor\n", texto)
        self.assertIn(f"\nIcon={IDENTIFICADOR}\n", texto)

    def test_lintian_no_encuentra_errores_ni_avisos(self):
        # Informational tags are allowed; errors and warnings are not. lintian reads the
        # machine-readable copyright file, the changelog, the manual page (through man), the
        # fields, and the binary (for one, whether it reads dpkg's database).
        r = subprocess.run(["lintian", "--tag-display-limit", "0", self.deb],
                           capture_output=True, text=True)
        etiquetas = [linea for linea in r.stdout.splitlines() if linea[:2] in ("E:", "W:")]
        self.assertEqual(etiquetas, [], r.stdout + r.stderr)
        # The copyright file names the program and both typefaces compiled into it.
        with open(os.path.join(self.raiz, "usr/share/doc/velmor-escritorio/copyright")) as f:
            copyright = f.read()
        for trozo in ("Files: *\n", "Files: pagina/fonts/Manrope.woff2\n",
                      "Files: pagina/fonts/Bricolage.woff2\n", "License: OFL-1.1\n",
                      "The Manrope Project Authors", "The Bricolage Grotesque Project Authors"):
            self.assertIn(trozo, copyright)

    def test_los_metadatos_pasan_appstreamcli(self):
        metadatos = os.path.join(self.raiz, "usr/share/metainfo", IDENTIFICADOR + ".metainfo.xml")
        ejecutar("appstreamcli", "validate", "--no-net", "--pedantic", metadatos)

    def test_se_instala_arranca_desde_su_entrada_y_se_quita_en_un_sistema_limpio(self):
        if not root_de_verdad():
            self.skipTest("instalar el paquete en un sistema limpio necesita root (dpkg da "
                          "ficheros a los usuarios del sistema): como usuario se salta")
        cache = os.environ.get("VELMOR_SISTEMAS", "/var/cache/velmor-escritorio/sistemas")
        archivos = os.path.join(cache, f"archivos-apt-debian-{self.debian}")
        r = subprocess.run([SISTEMA, "--limpio", "--carpeta", self.carpeta, self.debian,
                            "sh", EN_LIMPIO, self.deb, archivos],
                           capture_output=True, text=True, timeout=840)
        self.assertEqual((r.returncode, r.stdout.split()), (0, ["instalado", "ventana", "quitado"]),
                         r.stdout + r.stderr)


if __name__ == "__main__":
    unittest.main()
