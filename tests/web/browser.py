"""A real headless Chromium driving the web build from a loopback server (tools/serve_web):
phone-sized, touch emulated, WebGL2 on SwiftShader, a fresh profile per Browser."""
import base64
import hashlib
import http.server
import json
import os
import re
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PHONE = {"width": 412, "height": 732, "ratio": 2}

# Uncaught exceptions and refused promises of the page, as they happen.
UNCAUGHT_SPY = """(function () {
  window.uncaught = [];
  window.addEventListener('error', function (e) { window.uncaught.push(String(e.message)); });
  window.addEventListener('unhandledrejection', function (e) {
    window.uncaught.push('unhandled rejection: ' + String(e.reason));
  });
})();"""


class Site:
    """tools/serve_web on a free loopback port, for as long as the object lives."""

    def __init__(self, site_dir):
        self.proc = subprocess.Popen(
            [sys.executable, os.path.join(ROOT, "tools", "serve_web"), "--dir", site_dir],
            stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        m = re.match(r"Serving (http://\S+)", line)
        if not m:
            self.close()
            raise RuntimeError("serve_web did not start: %r" % line)
        self.url = m.group(1)

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)


class HttpsFiles:
    """A loopback HTTPS server of fixed files (path -> bytes) for the page's fetches, with the
    CORS answers a cross-origin page needs, and a certificate of its own that a Browser made
    with trust_flags() accepts (that certificate only)."""

    def __init__(self, files):
        self.files = dict(files)
        self.requests = []
        self.dir = tempfile.mkdtemp(prefix="getaway-https-")
        key, cert = os.path.join(self.dir, "key.pem"), os.path.join(self.dir, "cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                        "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
                        "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", cert], check=True, capture_output=True)
        with open(cert) as f:
            der = ssl.PEM_cert_to_DER_cert(f.read())
        pub = subprocess.run(["openssl", "x509", "-inform", "der", "-pubkey", "-noout"],
                             input=der, check=True, capture_output=True).stdout
        spki = subprocess.run(["openssl", "pkey", "-pubin", "-outform", "der"], input=pub,
                              check=True, capture_output=True).stdout
        self.spki = base64.b64encode(hashlib.sha256(spki).digest()).decode()
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def cors(self):
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Access-Control-Allow-Headers", "If-None-Match")
                self.send_header("Access-Control-Expose-Headers", "ETag")

            def do_OPTIONS(self):
                self.send_response(204)
                self.cors()
                self.end_headers()

            def do_GET(self):
                path = self.path.split("?", 1)[0]
                owner.requests.append(path)
                body = owner.files.get(path)
                if body is None:
                    self.send_response(404)
                    self.cors()
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                self.send_response(200)
                self.cors()
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self.server.socket = context.wrap_socket(self.server.socket, server_side=True)
        self.url = "https://127.0.0.1:%d" % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def trust_flags(self):
        return ["--ignore-certificate-errors-spki-list=" + self.spki]

    def close(self):
        self.server.shutdown()
        self.server.server_close()
        shutil.rmtree(self.dir, ignore_errors=True)


class Browser:
    def __init__(self, profile=None, phone=PHONE, extra_flags=()):
        self.own_profile = profile is None
        self.profile = profile or tempfile.mkdtemp(prefix="getaway-chromium-")
        opts = webdriver.ChromeOptions()
        opts.binary_location = "/usr/bin/chromium"
        for flag in ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--no-first-run", "--disable-gpu-sandbox",
                     "--autoplay-policy=no-user-gesture-required",
                     "--user-data-dir=" + self.profile,
                     "--window-size=%d,%d" % (phone["width"], phone["height"] + 100)]:
            opts.add_argument(flag)
        for flag in extra_flags:
            opts.add_argument(flag)
        if os.geteuid() == 0:
            opts.add_argument("--no-sandbox")
        opts.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=opts)
        self.driver.set_script_timeout(60)
        self.cdp("Emulation.setDeviceMetricsOverride",
                 {"width": phone["width"], "height": phone["height"],
                  "deviceScaleFactor": phone["ratio"], "mobile": True})
        self.cdp("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        self.logs = []
        self.out_index = 0
        self.out = []

    def cdp(self, method, params=None):
        return self.driver.execute_cdp_cmd(method, params or {})

    def open(self, url):
        self.driver.get(url)
        self.out_index = 0
        self.out = []

    def output(self):
        """The lines the game printed on the page loaded last (stdout and stderr), in order."""
        new = self.js("return window.getawayOutput ? window.getawayOutput.slice(arguments[0]) : []",
                      self.out_index) or []
        self.out_index += len(new)
        self.out.extend(new)
        return self.out

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def console(self):
        """Console lines since the last call, kept in self.logs: (level, text)."""
        for entry in self.driver.get_log("browser"):
            text = entry["message"]
            # "http://.../page.js 40:12 "text"" -> text
            m = re.match(r'^\S+ \d+:\d+ (.*)$', text, re.S)
            if m:
                text = m.group(1)
                if text.startswith('"') and text.endswith('"'):
                    try:
                        text = json.loads(text)
                    except ValueError:
                        pass
            self.logs.append((entry["level"], text))
        return self.logs

    def wait_for(self, predicate_js, timeout, what, stop_at_failure=True):
        end = time.time() + timeout
        while time.time() < end:
            value = self.js("return " + predicate_js)
            if value:
                return value
            failure = stop_at_failure and self.js("return window.getawayFailure || null")
            if failure:
                raise AssertionError("the page failed while waiting for %s: %s" % (what, failure))
            time.sleep(0.2)
        raise AssertionError("%s did not happen within %d s; the game printed:\n%s" % (
            what, timeout, "\n".join(self.output()[-40:])))

    def wait_for_exit(self, timeout):
        return self.wait_for("window.getawayExitCode !== undefined ? String(window.getawayExitCode) : null",
                             timeout, "the end of the run")

    def errors(self):
        return [text for level, text in self.console() if level == "SEVERE"]

    def close(self):
        try:
            self.driver.quit()
        finally:
            if self.own_profile:
                shutil.rmtree(self.profile, ignore_errors=True)
