#!/usr/bin/python3
"""The score server's pages in a real headless Chromium: one server (SQLite) and one browser for
the whole file. Runs are uploaded through the API (and through the page's own form), then every
page is loaded by the browser and compared with what the API answers.

  browser_test.py --server SKYHOP_SERVER --replays MAKE_REPLAYS --game SKYHOP --check SKYHOP_CHECK
                  [--screenshots DIR]

Run with Debian's /usr/bin/python3 (Selenium is a Debian package). With --screenshots, every page
is also kept as a PNG at 1280 and 390 px wide."""
import argparse
import calendar
import html
import http.client
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.wait import WebDriverWait

# Noon of the day the daily games are played on; the server's clock starts there.
NOW = calendar.timegm((2026, 12, 14, 12, 0, 0))
TODAY = '2026-12-14'
HOSTILE_NAME = '<script>x()</script>"\' onerror='
HOSTILE_COMMENT = '<img src=x onerror="alert(1)">\'&amp;'
PAGE_LIMIT = 40 * 1024

ARGS = None
SERVER = None   # the subprocess
PORT = 0
BROWSER = None
FOLDER = None
LOG = None
RUNS = {}       # replay file -> run number
TOKENS = {'ola': 'token-of-ola-0000000000', 'bartek': 'token-of-bartek-0000000', 'zuza': 'token-of-zuza-000000000',
          'hostile': 'token-of-hostile-000000', 'upload': 'token-of-hopster-000000'}


def request(method, path, body=None, headers=None):
    """(status, headers dict with lower-case keys, body bytes) of one request to the server."""
    c = http.client.HTTPConnection('127.0.0.1', PORT, timeout=30)
    c.request(method, path, body=body, headers=headers or {})
    r = c.getresponse()
    data = r.read()
    c.close()
    return r.status, {k.lower(): v for k, v in r.getheaders()}, data


def api(path):
    status, _, body = request('GET', path)
    assert status == 200, (path, status, body)
    return json.loads(body)


def upload(file, token):
    with open(os.path.join(FOLDER, file), 'rb') as f:
        status, _, body = request('POST', '/api/runs', f.read(), {'Authorization': 'Bearer ' + token})
    return status, json.loads(body)


def multipart(fields):
    boundary = '----skyhop-test-boundary'
    out = b''
    for name, filename, content in fields:
        out += ('--%s\r\nContent-Disposition: form-data; name="%s"' % (boundary, name)).encode()
        if filename is not None:
            out += ('; filename="%s"\r\nContent-Type: application/octet-stream' % filename).encode()
        out += b'\r\n\r\n' + content + b'\r\n'
    out += ('--%s--\r\n' % boundary).encode()
    return out, 'multipart/form-data; boundary=' + boundary


def url(path):
    return 'http://127.0.0.1:%d%s' % (PORT, path)


def severe_console_messages():
    return [m for m in BROWSER.get_log('browser') if m['level'] == 'SEVERE']


def load(path, expect_status=200):
    """Loads a page in the browser; checks its size, that no console error appeared and no
    dialog was opened by a script. Returns the page's HTML size."""
    status, headers, body = request('GET', path)
    assert status == expect_status, (path, status)
    assert len(body) <= PAGE_LIMIT, (path, len(body))
    assert "script-src" not in headers.get('content-security-policy', 'x') and \
        "default-src 'none'" in headers.get('content-security-policy', ''), headers
    BROWSER.get_log('browser')  # what earlier pages left
    BROWSER.get(url(path))
    try:
        alert = BROWSER.switch_to.alert
        raise AssertionError('a script opened a dialog: ' + alert.text)
    except NoAlertPresentException:
        pass
    messages = severe_console_messages()
    if expect_status != 200:
        # The browser reports the page's own status as a failed load, and nothing else may fail.
        messages = [m for m in messages if ('status of %d' % expect_status) not in m['message']
                    or urllib.parse.urlparse(m['message'].split(' ')[0]).path not in ('', path.split('?')[0])]
    assert messages == [], (path, messages)
    return len(body)


def table_rows(css):
    """The text of each body row's cells of the first table matching css."""
    tables = BROWSER.find_elements(By.CSS_SELECTOR, css)
    if not tables:
        return []
    return [[td.text for td in tr.find_elements(By.CSS_SELECTOR, 'td, th')]
            for tr in tables[0].find_elements(By.CSS_SELECTOR, 'tbody tr')]


def board_rows_on_page(css='table.board'):
    """(place, name, value, run) of each row of the board table on the page."""
    out = []
    tables = BROWSER.find_elements(By.CSS_SELECTOR, css)
    for tr in tables[0].find_elements(By.CSS_SELECTOR, 'tbody tr') if tables else []:
        run_href = tr.find_element(By.CSS_SELECTOR, 'td.run a').get_attribute('href')
        out.append((int(tr.find_element(By.CSS_SELECTOR, 'td.place').text),
                    tr.find_element(By.CSS_SELECTOR, 'td.name').text,
                    int(tr.find_element(By.CSS_SELECTOR, 'td.value').text),
                    int(run_href.rsplit('/', 1)[1])))
    return out


ROW = re.compile(r'<td class="place">(\d+)</td><td class="name"><a href="[^"]*">([^<]*)</a></td>'
                 r'<td class="num value">(-?\d+)</td>.*?<a href="/runs/(\d+)">')


def board_rows_in_html(path):
    """(place, name, value, run) of each board row in the page's HTML, without the browser."""
    status, _, body = request('GET', path)
    assert status == 200, (path, status)
    return [(int(p), html.unescape(n), int(v), int(r)) for p, n, v, r in ROW.findall(body.decode())]


def board_rows_of_api(board, limit=50, offset=0):
    page = api('/api/boards/%s?limit=%d&offset=%d' % (board, limit, offset))
    return [(r['place'], r['name'], r['value'], r['run']) for r in page['rows']]


def same_origin_links():
    hrefs = set()
    for a in BROWSER.find_elements(By.CSS_SELECTOR, 'a[href]'):
        href = a.get_attribute('href')
        if href.startswith(url('')):
            hrefs.add(href[len(url('')):])
    return hrefs


def check_links(test, seen):
    """Every link of the page leads to something that loads."""
    for path in sorted(same_origin_links() - seen):
        status, _, _ = request('GET', path)
        test.assertEqual(status, 200, path)
        seen.add(path)


def screenshot(name):
    if not ARGS.screenshots:
        return
    for width in (1280, 390):
        BROWSER.set_window_size(width, 900)
        height = BROWSER.execute_script('return document.documentElement.scrollHeight')
        BROWSER.set_window_size(width, min(max(height + 140, 600), 5000))
        BROWSER.save_screenshot(os.path.join(ARGS.screenshots, '%s_%d.png' % (name, width)))
    BROWSER.set_window_size(1280, 900)


def setUpModule():
    try:
        start()
    except BaseException:
        # unittest skips tearDownModule when this fails: nothing may be left running.
        tearDownModule()
        raise


def start():
    global SERVER, PORT, BROWSER, FOLDER, LOG
    FOLDER = tempfile.mkdtemp(prefix='skyhop-pages-test-')
    subprocess.run([ARGS.replays, FOLDER, str(NOW)], check=True)
    log = LOG = open(os.path.join(FOLDER, 'server.log'), 'w+')
    SERVER = subprocess.Popen([ARGS.server, '--db', 'sqlite:' + os.path.join(FOLDER, 'runs.db'),
                               '--listen', '127.0.0.1:0', '--now', str(NOW), '--rate', '0', '--game', ARGS.game,
                               '--video-cache', os.path.join(FOLDER, 'videos'), '--video-max-seconds', '12',
                               # The machine running the tests is busy: a niced export would wait.
                               '--video-nice', '0'],
                              stdout=log, stderr=log, cwd=FOLDER)
    for _ in range(200):
        log.seek(0)
        m = re.search(r'listening on 127\.0\.0\.1:(\d+)', log.read())
        if m:
            PORT = int(m.group(1))
            break
        time.sleep(0.05)
    assert PORT, 'the server did not start'
    # The short game first, and its page asked for at once: its video is made while the rest runs.
    for file, token in (('short.skr', 'zuza'), ('ola.skr', 'ola'), ('bartek.skr', 'bartek'), ('zuza.skr', 'zuza'),
                        ('hostile.skr', 'hostile')):
        status, answer = upload(file, TOKENS[token])
        assert status == 201, (file, status, answer)
        RUNS[file] = answer['run']
        if file == 'short.skr':
            request('GET', '/runs/%d' % RUNS[file])
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for a in ('--headless=new', '--no-sandbox', '--disable-dev-shm-usage', '--window-size=1280,900',
              '--autoplay-policy=no-user-gesture-required', '--mute-audio'):
        options.add_argument(a)
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    BROWSER = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
    BROWSER.set_page_load_timeout(30)


def tearDownModule():
    if BROWSER:
        BROWSER.quit()
    if SERVER:
        SERVER.terminate()
        SERVER.wait(30)
    if LOG:
        if os.environ.get('SHOW_SERVER_LOG'):
            LOG.seek(0)
            sys.stderr.write(LOG.read())
        LOG.close()
    if FOLDER and not os.environ.get('KEEP_TEST_FOLDER'):
        shutil.rmtree(FOLDER, ignore_errors=True)


class Pages(unittest.TestCase):
    seen_links = set()

    def setUp(self):
        self.started = time.monotonic()

    def tearDown(self):
        sys.stderr.write('(%.1f s) ' % (time.monotonic() - self.started))

    def test_home_shows_the_day_the_best_and_the_latest(self):
        load('/')
        tables = BROWSER.find_elements(By.CSS_SELECTOR, 'table.board')
        self.assertEqual(len(tables), 2)
        self.assertEqual(board_rows_on_page('section:nth-of-type(1) table.board'),
                         board_rows_of_api('daily-' + TODAY, 20))
        self.assertIn(TODAY, BROWSER.find_element(By.TAG_NAME, 'h2').text)
        self.assertEqual(board_rows_on_page('section:nth-of-type(2) table.board'), board_rows_of_api('score', 10))
        latest = [int(r[0].lstrip('#')) for r in table_rows('table.runs')]
        self.assertEqual(latest, sorted(set(latest), reverse=True))
        self.assertTrue(set(RUNS.values()) <= set(latest), latest)
        ghost = BROWSER.find_element(By.PARTIAL_LINK_TEXT, 'ducha').get_attribute('href')
        self.assertEqual(request('GET', ghost[len(url('')):])[2],
                         request('GET', '/api/daily/%s/ghost' % TODAY)[2])
        check_links(self, self.seen_links)
        screenshot('home')

    def test_every_board_matches_the_api_and_pages_link_on(self):
        # One page renders every board: three in the browser, all fifteen from their HTML.
        for board in ('score', 'combo', 'floor', 'lost-combo', 'no-combo-floor', 'clock-1', 'clock-2', 'clock-3',
                      'clock-4', 'clock-5', 'jumps-1', 'jumps-2', 'jumps-3', 'jumps-4', 'jumps-5'):
            self.assertEqual(board_rows_in_html('/boards/' + board), board_rows_of_api(board), board)
        for board in ('lost-combo', 'jumps-5'):
            load('/boards/' + board)
            self.assertEqual(board_rows_on_page(), board_rows_of_api(board), board)
        load('/boards/score')
        check_links(self, self.seen_links)
        screenshot('board')
        # Past the last page: an empty page with a way back; a wrong page number or board is 404.
        load('/boards/score?strona=2')
        self.assertEqual(board_rows_on_page(), [])
        self.assertTrue(BROWSER.find_elements(By.CSS_SELECTOR, 'a[rel=prev]'))
        for path in ('/boards/nope', '/boards/score?strona=0', '/boards/daily-2026-12-14'):
            load(path, 404)

    def test_day_page_has_its_board_its_neighbours_and_its_ghost(self):
        load('/daily/' + TODAY)
        self.assertEqual(board_rows_on_page(), board_rows_of_api('daily-' + TODAY))
        self.assertEqual(len(board_rows_on_page()), 2)
        self.assertEqual(BROWSER.find_element(By.CSS_SELECTOR, 'a[rel=prev]').get_attribute('href'),
                         url('/daily/2026-12-13'))
        # Today has no next day yet.
        self.assertEqual(BROWSER.find_elements(By.CSS_SELECTOR, 'a[rel=next]'), [])
        ghost = BROWSER.find_element(By.CSS_SELECTOR, 'a[download]').get_attribute('href')
        with open(os.path.join(FOLDER, 'ola.skr'), 'rb') as f:
            self.assertEqual(request('GET', ghost[len(url('')):])[2], f.read())
        check_links(self, self.seen_links)
        screenshot('day')
        # A day that has ended is cacheable; today is not.
        _, headers, _ = request('GET', '/daily/2026-12-13')
        self.assertIn('max-age=3600', headers['cache-control'])
        _, headers, _ = request('GET', '/daily/' + TODAY)
        self.assertEqual(headers['cache-control'], 'no-cache')
        load('/daily/2026-12-13')
        self.assertEqual(board_rows_on_page(), [])
        self.assertEqual(BROWSER.find_element(By.CSS_SELECTOR, 'a[rel=next]').get_attribute('href'),
                         url('/daily/' + TODAY))
        load('/daily/2026-02-30', 404)

    def test_player_page_has_bests_with_places_and_every_run_newest_first(self):
        load('/players/zuza')
        self.assertEqual(BROWSER.find_element(By.CSS_SELECTOR, 'h1 .player').text, 'Zuza')
        runs = [int(r[0].lstrip('#')) for r in table_rows('table.runs')]
        self.assertEqual(runs, [RUNS['zuza.skr'], RUNS['short.skr']])
        for row in table_rows('table.runs'):
            self.assertEqual(int(row[1]), api('/api/runs/' + row[0].lstrip('#'))['results']['score'])
        # Each best is the place the API gives that run on that board.
        titles = {'Wynik': 'score', 'Najlepsze combo': 'combo', 'Najwyższy poziom': 'floor'}
        bests = table_rows('table.bests')
        self.assertGreater(len(bests), 3)
        for board_title, value, place, run in bests:
            if board_title in titles:
                answer = api('/api/runs/' + run.lstrip('#'))
                self.assertEqual(int(place), answer['places'][titles[board_title]], board_title)
                self.assertEqual(int(value), answer['results'][titles[board_title]], board_title)
        check_links(self, self.seen_links)
        screenshot('player')
        load('/players/nobody-here', 404)

    def test_run_page_shows_results_rules_places_report_and_replay(self):
        run = RUNS['ola.skr']
        answer = api('/api/runs/%d' % run)
        load('/runs/%d' % run)
        results = table_rows('table.results')
        self.assertEqual(len(results), 15)
        api_values = list(answer['results'].values())
        for (title, claimed, actual), value in zip(results, api_values):
            self.assertEqual((int(claimed), int(actual)), (value, value), title)
        rules = dict((r[0], r[1]) for r in table_rows('table.rules'))
        self.assertEqual(int(rules['Ziarno']), answer['seed'])
        self.assertEqual(rules['Zasady'], 'klasyczne')
        self.assertEqual(int(rules['Grawitacja']), answer['settings']['gravity'])
        places = {r[0]: int(r[1]) for r in table_rows('table.places')}
        self.assertEqual(places['Wynik'], answer['places']['score'])
        self.assertEqual(places['Dzienna ' + TODAY], answer['daily'])
        self.assertEqual(len(places), len(answer['places']) + 1)
        self.assertEqual(BROWSER.find_element(By.CSS_SELECTOR, 'blockquote.comment').text, 'Dzisiaj szło mi świetnie!')
        # The report is the check's own, byte for byte (the browser shows it as text).
        check = subprocess.run([ARGS.check, '-all', os.path.join(FOLDER, 'ola.skr')], capture_output=True, check=True)
        shown = BROWSER.execute_script("return document.querySelector('pre.report').textContent")
        self.assertEqual(shown, check.stdout.decode())
        # The replay downloaded from the page is the uploaded file.
        href = BROWSER.find_element(By.CSS_SELECTOR, 'a[download]').get_attribute('href')
        status, headers, body = request('GET', href[len(url('')):])
        self.assertEqual(status, 200)
        self.assertIn('attachment', headers['content-disposition'])
        with open(os.path.join(FOLDER, 'ola.skr'), 'rb') as f:
            self.assertEqual(body, f.read())
        # A game longer than the server renders says so.
        self.assertIn('nagrywa gry do 12 s', BROWSER.find_element(By.CSS_SELECTOR, 'section p.note').text)
        check_links(self, self.seen_links)
        # Cacheable: ETag and a short life; the same ETag back gets 304.
        _, headers, _ = request('GET', '/runs/%d' % run)
        self.assertIn('max-age=60', headers['cache-control'])
        status, _, body = request('GET', '/runs/%d' % run, headers={'If-None-Match': headers['etag']})
        self.assertEqual((status, body), (304, b''))
        load('/runs/999999', 404)
        load('/runs/0x1', 404)

    def test_run_video_plays_in_the_browser(self):
        run = RUNS['short.skr']
        deadline = time.time() + 120
        while True:
            load('/runs/%d' % run)
            if BROWSER.find_elements(By.TAG_NAME, 'video'):
                break
            self.assertIn('w przygotowaniu', BROWSER.find_element(By.CSS_SELECTOR, 'section p.note').text)
            self.assertLess(time.time(), deadline, 'the video was not made in time')
            time.sleep(1)
        BROWSER.execute_script("const v = document.querySelector('video'); v.muted = true; v.play();")
        state = None
        for _ in range(100):
            state = BROWSER.execute_script(
                "const v = document.querySelector('video'); return [v.readyState, v.currentTime, v.error];")
            if state[0] == 4 and state[1] > 0:
                break
            time.sleep(0.1)
        self.assertEqual(state[0], 4, state)
        first = state[1]
        time.sleep(0.5)
        later = BROWSER.execute_script("return document.querySelector('video').currentTime")
        self.assertGreater(later, first)
        if ARGS.screenshots:
            BROWSER.execute_script("const v = document.querySelector('video'); v.pause(); v.currentTime = 3;")
            time.sleep(0.5)
            screenshot('run')

    def test_markup_in_a_name_and_comment_is_shown_as_plain_text(self):
        run = RUNS['hostile.skr']
        for path in ('/runs/%d' % run, '/', '/boards/score',
                     '/players/' + urllib.parse.quote(HOSTILE_NAME, safe='')):
            load(path)
            # The page's own markup has no script at all, so any script element came from a name.
            self.assertEqual(BROWSER.find_elements(By.TAG_NAME, 'script'), [], path)
            self.assertEqual(BROWSER.find_elements(By.CSS_SELECTOR, 'main img'), [], path)
            names = [a.text for a in BROWSER.find_elements(By.CSS_SELECTOR, 'a[href^="/players/"], h1 .player')]
            self.assertIn(HOSTILE_NAME, names, path)
        load('/runs/%d' % run)
        self.assertEqual(BROWSER.find_element(By.CSS_SELECTOR, 'blockquote.comment').text, HOSTILE_COMMENT)
        screenshot('run_markup')
        # The player's link leads to the player's page.
        BROWSER.find_element(By.CSS_SELECTOR, 'p.lead a').click()
        WebDriverWait(BROWSER, 30).until(lambda b: '/players/' in b.current_url)
        self.assertEqual(BROWSER.find_element(By.CSS_SELECTOR, 'h1 .player').text, HOSTILE_NAME)
        self.assertEqual(severe_console_messages(), [])

    def test_upload_form_takes_a_good_file_and_tells_why_a_forged_one_is_refused(self):
        load('/upload')
        screenshot('upload')
        BROWSER.find_element(By.ID, 'replay').send_keys(os.path.join(FOLDER, 'upload.skr'))
        BROWSER.find_element(By.ID, 'token').send_keys(TOKENS['upload'])
        BROWSER.find_element(By.CSS_SELECTOR, 'form button').click()
        # A click does not wait for the page it leads to.
        WebDriverWait(BROWSER, 30).until(lambda b: '/runs/' in b.current_url)
        m = re.fullmatch(r'Przejście #(\d+)', BROWSER.find_element(By.TAG_NAME, 'h1').text)
        self.assertTrue(m, BROWSER.current_url)
        self.assertEqual(BROWSER.current_url, url('/runs/' + m.group(1)))
        self.assertEqual(api('/api/runs/' + m.group(1))['name'], 'Hopster')
        self.assertEqual(severe_console_messages(), [])

        # A forged file under a file name made of markup: the check's reason, the name as text.
        odd = os.path.join(FOLDER, '<b>sfałszowany"\'.skr')
        shutil.copy(os.path.join(FOLDER, 'forged.skr'), odd)
        load('/upload')
        BROWSER.find_element(By.ID, 'replay').send_keys(odd)
        BROWSER.find_element(By.ID, 'token').send_keys(TOKENS['upload'])
        BROWSER.find_element(By.CSS_SELECTOR, 'form button').click()
        WebDriverWait(BROWSER, 30).until(lambda b: b.find_elements(By.CSS_SELECTOR, '.refused'))
        _, refusal = upload('forged.skr', TOKENS['upload'])
        self.assertEqual(refusal['error'], 'mismatch')
        self.assertEqual(BROWSER.find_element(By.CSS_SELECTOR, '.refused .reason').text, '(%s)' % refusal['detail'])
        # Chromium sends a quote in a file name as %22; the rest arrives, and shows, as it is.
        self.assertEqual(BROWSER.find_element(By.CSS_SELECTOR, '.refused .file').text,
                         os.path.basename(odd).replace('"', '%22'))
        self.assertEqual(BROWSER.find_elements(By.CSS_SELECTOR, 'main b'), [])
        screenshot('upload_refused')

    def test_upload_form_takes_only_same_origin_posts(self):
        with open(os.path.join(FOLDER, 'upload.skr'), 'rb') as f:
            body, content_type = multipart([('replay', 'a.skr', f.read()), ('token', None, TOKENS['upload'].encode())])
        for headers, expected in (
                ({'Origin': 'http://elsewhere.example'}, 403),
                ({'Sec-Fetch-Site': 'cross-site'}, 403),
                ({}, 403),
                ({'Origin': url('')}, 303),
                ({'Sec-Fetch-Site': 'same-origin'}, 303)):
            headers = dict(headers, **{'Content-Type': content_type})
            status, _, _ = request('POST', '/upload', body, headers)
            self.assertEqual(status, expected, headers)
        status, _, _ = request('POST', '/upload', b'token=x', {'Origin': url(''),
                                                               'Content-Type': 'application/x-www-form-urlencoded'})
        self.assertEqual(status, 403)

    def test_missing_page_is_a_styled_404(self):
        load('/no/such/page', 404)
        self.assertEqual(BROWSER.find_element(By.TAG_NAME, 'h1').text, 'Nie ma takiej strony')
        self.assertEqual(BROWSER.find_element(By.TAG_NAME, 'html').get_attribute('lang'), 'pl')
        screenshot('not_found')
        # The API keeps answering JSON.
        status, headers, _ = request('GET', '/api/nothing')
        self.assertEqual((status, headers['content-type']), (404, 'application/json'))


if __name__ == '__main__':
    parser = argparse.ArgumentParser()
    parser.add_argument('--server', required=True)
    parser.add_argument('--replays', required=True)
    parser.add_argument('--game', required=True)
    parser.add_argument('--check', required=True)
    parser.add_argument('--screenshots')
    ARGS, rest = parser.parse_known_args()
    for key in ('server', 'replays', 'game', 'check', 'screenshots'):
        if getattr(ARGS, key):
            setattr(ARGS, key, os.path.abspath(getattr(ARGS, key)))
    if ARGS.screenshots:
        os.makedirs(ARGS.screenshots, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
