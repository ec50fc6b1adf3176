#!/usr/bin/env python3
"""Plays a video in headless Chromium and prints what the page's <video> element reports.

    browser_plays.py VIDEO.webm [SECONDS]

Chromium is driven over its DevTools pipe (no network port): the page is a file beside the video
that plays it muted; once the element has reached readyState 4 the script notes its currentTime,
waits until it has advanced by SECONDS (default 0.5) of media time, and prints one JSON line:
{"readyState": 4, "start": ..., "end": ..., "duration": ...}, or {"error": "..."}. Exit status 0
when the video played, 1 otherwise.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

PAGE = """<!DOCTYPE html><html><body>
<video id="v" src="%s" muted preload="auto"></video>
<script>
window.played = new Promise((resolve) => {
  const v = document.getElementById('v');
  let start = -1;
  const give_up = setTimeout(() => resolve({error: 'no playback', readyState: v.readyState,
                                            currentTime: v.currentTime}), 40000);
  v.addEventListener('error', () => resolve({error: 'media error ' + (v.error ? v.error.code : '?')}));
  v.play().catch((e) => resolve({error: 'play() refused: ' + e}));
  (function look() {
    if (v.readyState === 4 && start < 0) start = v.currentTime;
    if (start >= 0 && v.currentTime >= start + %f) {
      clearTimeout(give_up);
      resolve({readyState: v.readyState, start: start, end: v.currentTime, duration: v.duration});
      return;
    }
    setTimeout(look, 20);
  })();
});
</script></body></html>
"""


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    video = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 0.5
    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    if not browser:
        print(json.dumps({"error": "chromium is not installed"}))
        return 1
    work = tempfile.mkdtemp(prefix="browser_plays_")
    try:
        page = os.path.join(work, "page.html")
        with open(page, "w") as f:
            f.write(PAGE % ("file://" + video, seconds))
        to_browser_r, to_browser_w = os.pipe()
        from_browser_r, from_browser_w = os.pipe()
        # The pipe protocol wants the commands on fd 3 and the answers on fd 4 of the browser.
        def wire():
            # Through high numbers first, so neither end is overwritten by the other's move.
            os.dup2(to_browser_r, 100)
            os.dup2(from_browser_w, 101)
            os.dup2(100, 3)
            os.dup2(101, 4)
        proc = subprocess.Popen(
            [browser, "--headless", "--no-sandbox", "--disable-gpu", "--disable-audio-output",
             "--autoplay-policy=no-user-gesture-required", "--allow-file-access-from-files",
             "--remote-debugging-pipe", "--user-data-dir=" + os.path.join(work, "profile"),
             "file://" + page],
            pass_fds=(3, 4, to_browser_r, from_browser_w), preexec_fn=wire,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        out = os.fdopen(to_browser_w, "wb")
        inp = os.fdopen(from_browser_r, "rb")
        buffered = b""
        next_id = [0]

        def call(method, params=None, session=None):
            next_id[0] += 1
            message = {"id": next_id[0], "method": method, "params": params or {}}
            if session:
                message["sessionId"] = session
            out.write(json.dumps(message).encode() + b"\0")
            out.flush()
            nonlocal buffered
            while True:
                while b"\0" not in buffered:
                    chunk = inp.read1(65536)
                    if not chunk:
                        raise RuntimeError("the browser went away")
                    buffered += chunk
                raw, buffered = buffered.split(b"\0", 1)
                answer = json.loads(raw)
                if answer.get("id") == next_id[0]:
                    return answer

        try:
            targets = call("Target.getTargets")["result"]["targetInfos"]
            page_target = next(t for t in targets if t["type"] == "page")
            session = call("Target.attachToTarget", {"targetId": page_target["targetId"], "flatten": True})[
                "result"]["sessionId"]
            # The page may still be loading: wait for its promise to exist, then for it to settle.
            # A page that replaces the first blank one destroys the context asked in: ask again.
            result = None
            for _ in range(50):
                answer = call("Runtime.evaluate", {
                    "expression": "new Promise(r => { (function w() { if (window.played) r(window.played);"
                                  " else setTimeout(w, 20); })(); })",
                    "awaitPromise": True, "returnByValue": True}, session)
                result = answer.get("result", {}).get("result", {}).get("value")
                if result is not None:
                    break
                time.sleep(0.2)
            if result is None:
                result = {"error": "no answer: " + json.dumps(answer)[:200]}
        finally:
            proc.kill()
            proc.wait()
        print(json.dumps(result))
        return 0 if "error" not in result else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
