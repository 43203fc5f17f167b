"""The desktop's files, each checked by what reads it: the macOS entitlements and Info.plist
by Python's plistlib (the same XML property-list format macOS reads), the desktop entry by
desktop-file-validate and the AppStream metadata by appstreamcli, offline."""

import configparser
import os
import plistlib
import shutil
import subprocess
import unittest

FUENTES = os.environ.get("VELMOR_FUENTES_DEL_ESCRITORIO", "")
GENERADO = os.environ.get("VELMOR_ESCRITORIO_GENERADO", "")
IDENTIFICADOR = os.environ.get("VELMOR_IDENTIFICADOR", "app.velmor.escritorio")

COMENTARIO = "Para dictar a Velmor con la voz. Nada más: sin cámara, sin ficheros, sin código de fuera."


def ruta(base, *partes):
    if not base:
        raise unittest.SkipTest("CTest define las carpetas del escritorio")
    return os.path.join(base, *partes)


class PropiedadesDeMacos(unittest.TestCase):
    def test_los_derechos_son_solo_el_microfono(self):
        fichero = ruta(FUENTES, "macos", "Velmor.entitlements")
        with open(fichero, "rb") as f:
            derechos = plistlib.load(f)
        self.assertEqual(derechos, {"com.apple.security.device.audio-input": True})
        with open(fichero, encoding="utf-8") as f:
            self.assertIn(f"<!-- {COMENTARIO} -->", f.read())

    def test_el_info_plist_nombra_el_paquete(self):
        with open(ruta(GENERADO, "macos", "Info.plist"), "rb") as f:
            info = plistlib.load(f)
        self.assertEqual(info["CFBundleIdentifier"], IDENTIFICADOR)
        self.assertEqual(info["CFBundleName"], "Velmor")
        self.assertEqual(info["CFBundleExecutable"], "Velmor")
        self.assertEqual(info["CFBundleShortVersionString"], "1.0.0")
        self.assertEqual(info["CFBundleVersion"], "1.0.0")
        self.assertEqual(info["LSMinimumSystemVersion"], "10.13")
        self.assertEqual(info["CFBundlePackageType"], "APPL")
        self.assertTrue(info["NSMicrophoneUsageDescription"].strip())


class FicherosDeLinux(unittest.TestCase):
    def validar(self, orden):
        if shutil.which(orden[0]) is None:
            self.fail(f"{orden[0]} no está instalado (scripts/install-test-deps.sh lo instala)")
        r = subprocess.run(orden, capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        return r

    def test_la_entrada_de_escritorio_es_valida(self):
        fichero = ruta(GENERADO, "linux", IDENTIFICADOR + ".desktop")
        r = self.validar(["desktop-file-validate", fichero])
        self.assertEqual(r.stdout + r.stderr, "")  # not even a hint
        entrada = configparser.ConfigParser(interpolation=None)
        entrada.optionxform = str
        entrada.read(fichero, encoding="utf-8")
        seccion = entrada["Desktop Entry"]
        self.assertEqual(seccion["Name"], "Velmor")
        self.assertEqual(seccion["Exec"], "velmor")
        self.assertEqual(seccion["Icon"], IDENTIFICADOR)
        # The desktop's notification settings list the program, with its switch.
        self.assertEqual(seccion["X-GNOME-UsesNotifications"], "true")

    def test_los_metadatos_de_appstream_son_validos(self):
        fichero = ruta(GENERADO, "linux", IDENTIFICADOR + ".metainfo.xml")
        self.validar(["appstreamcli", "validate", "--no-net", "--pedantic", fichero])


if __name__ == "__main__":
    unittest.main()
