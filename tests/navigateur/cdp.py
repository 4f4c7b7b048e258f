"""Headless Chromium driven through the DevTools protocol on a pipe, for the
browser tests: no network port is opened, and the browser ends with the
object.

    with Navigateur(chromium, profil) as n:
        n.Schema("dark")                # prefers-color-scheme
        n.Ouvrir("file:///.../page.html#L40")
        n.Evaluer("document.title")

The protocol's messages are JSON texts, each ended by a NUL byte: the
browser reads them on its descriptor 3 and writes on its descriptor 4.
"""

import fcntl
import json
import os
import subprocess
import time


class ErreurNavigateur(Exception):
    pass


class Navigateur:
    def __init__(self, chromium, profil, journal):
        self.chromium, self.profil, self.journal = chromium, profil, journal
        self.numero = 0
        self.tampon = b""

    def __enter__(self):
        vers_lui, de_nous = os.pipe()
        de_lui, vers_nous = os.pipe()
        options = ["--headless", "--disable-gpu", "--no-first-run", "--disable-quic",
                   "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", "--remote-debugging-pipe", "--window-size=800,600",
                   "--user-data-dir=" + self.profil]
        # Chromium refuses to start as root without this; users keep the sandbox.
        if os.geteuid() == 0:
            options.append("--no-sandbox")

        def Descripteurs():
            # Out of the way first, so that neither lands on the other.
            a = fcntl.fcntl(vers_lui, fcntl.F_DUPFD, 10)
            b = fcntl.fcntl(vers_nous, fcntl.F_DUPFD, 10)
            os.dup2(a, 3)
            os.dup2(b, 4)

        self.processus = subprocess.Popen([self.chromium] + options + ["about:blank"],
                                          pass_fds=(3, 4),
                                          preexec_fn=Descripteurs, stdout=self.journal,
                                          stderr=self.journal)
        os.close(vers_lui)
        os.close(vers_nous)
        self.ecriture = os.fdopen(de_nous, "wb", buffering=0)
        self.lecture = de_lui
        cible = self.Appel("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.Appel("Target.attachToTarget",
                                  {"targetId": cible, "flatten": True})["sessionId"]
        self.Appel("Page.enable", session=True)
        return self

    def __exit__(self, *exception):
        try:
            self.Appel("Browser.close")
        except ErreurNavigateur:
            pass
        try:
            self.processus.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.processus.kill()
            self.processus.wait()
        self.ecriture.close()
        os.close(self.lecture)

    def _Message(self, delai):
        fin = time.monotonic() + delai
        while b"\0" not in self.tampon:
            if time.monotonic() > fin:
                raise ErreurNavigateur("no answer from the browser")
            morceau = os.read(self.lecture, 1 << 16)
            if not morceau:
                raise ErreurNavigateur("the browser closed its pipe")
            self.tampon += morceau
        texte, self.tampon = self.tampon.split(b"\0", 1)
        return json.loads(texte)

    def Appel(self, methode, parametres=None, session=False, evenement=None, delai=60):
        """Sends one command and returns its result; with evenement, also
        waits until that event has come."""
        self.numero += 1
        message = {"id": self.numero, "method": methode, "params": parametres or {}}
        if session:
            message["sessionId"] = self.session
        self.ecriture.write(json.dumps(message).encode() + b"\0")
        resultat, vu = None, evenement is None
        while resultat is None or not vu:
            m = self._Message(delai)
            if m.get("id") == self.numero:
                if "error" in m:
                    raise ErreurNavigateur("%s: %s" % (methode, m["error"]))
                resultat = m.get("result", {})
            elif evenement is not None and m.get("method") == evenement:
                vu = True
        return resultat

    def Schema(self, schema):
        """Emulates prefers-color-scheme: "light" or "dark"."""
        self.Appel("Emulation.setEmulatedMedia",
                   {"features": [{"name": "prefers-color-scheme", "value": schema}]},
                   session=True)

    def Ouvrir(self, url):
        """Loads url and waits for its load event."""
        self.Appel("Page.navigate", {"url": url}, session=True, evenement="Page.loadEventFired")

    def Evaluer(self, expression):
        """The value of a JavaScript expression in the page (JSON types)."""
        r = self.Appel("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                            "awaitPromise": True}, session=True)
        if "exceptionDetails" in r:
            raise ErreurNavigateur("%s: %s" % (expression[:60], r["exceptionDetails"]))
        return r["result"].get("value")
