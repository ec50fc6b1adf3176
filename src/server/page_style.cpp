// The one stylesheet: the game's night sky, its cream paper panels and orange headings, its
// grassy floors; pixel art scaled without smoothing.
#include "server/pages.h"

// Built on first call as a function-local static and returned by reference for the life of the
// program; the /static/skyhop.css route serves it with a day of caching. It must stay a separate
// file because the pages' CSP forbids inline style.
const std::string &page_stylesheet() {
  // Class names here are tied to the markup in pages.cpp: `.wide` columns disappear on screens
  // narrower than 40rem; `tr.differs` marks a claim the server's result contradicts; `.cols` puts
  // the run page's results table beside the rules and places from 50rem up; `time` stays on one
  // line so dates do not break at their hyphens. The footer floor image is the /static/podloga.png
  // route, tiled at 32×16 px.
  static const std::string css = R"css(:root{--night:#100c29;--sky:#192055;--paper:#fff3d6;--ink:#331c14;--orange:#ffa242;--rust:#c78054;--grass:#5d9324;--soil:#5c4536;--day:#7ca0e6}
*{box-sizing:border-box}
html{background:var(--night) linear-gradient(var(--night),var(--sky)) fixed;color:var(--ink)}
body{margin:0 auto;max-width:60rem;padding:0 .75rem;font:16px/1.45 "DejaVu Sans",Verdana,sans-serif}
a{color:#a34a12}
time{white-space:nowrap}
a:focus-visible{outline:3px solid #ffa242}
img{image-rendering:pixelated}
header.top{display:flex;flex-wrap:wrap;align-items:center;justify-content:space-between;gap:.5rem;padding:.75rem 0}
header.top a{color:var(--paper);text-decoration:none;font-weight:bold}
.logo{display:flex;align-items:center;gap:.5rem;font-size:1.3rem;color:#ffa242!important}
.logo img{width:32px;height:32px}
header nav a{margin-left:1rem}
main{background:var(--paper);border:3px solid var(--ink);border-radius:14px;padding:1rem 1.25rem;box-shadow:0 6px 0 #000a}
h1,h2{color:#e07a1f;text-shadow:1px 1px 0 var(--ink);margin:.4rem 0 .6rem}
h1{font-size:1.7rem}
h2{font-size:1.25rem;border-bottom:2px solid #e8d3a8;padding-bottom:.2rem}
section{margin:1.25rem 0}
.lead{font-size:1.05rem}
.player{color:var(--ink);text-shadow:none;overflow-wrap:anywhere}
table{border-collapse:collapse;width:100%;margin:.5rem 0 1rem;font-variant-numeric:tabular-nums}
caption{text-align:left;font-weight:bold;padding:.25rem 0;color:var(--soil)}
th,td{padding:.3rem .45rem;text-align:left;border-bottom:1px solid #e8d3a8;vertical-align:top}
thead th{background:var(--soil);color:var(--paper);border-bottom:4px solid var(--grass)}
tbody tr:nth-child(even){background:#fbe8c2}
td.name{overflow-wrap:anywhere;max-width:16rem}
.num{text-align:right}
td.place{font-weight:bold;width:4.5rem}
tr.differs{background:#ffc9b8!important}
nav.boards{display:flex;flex-wrap:wrap;gap:.3rem;margin:.5rem 0}
nav.boards a{background:#fbe8c2;border:2px solid var(--soil);border-radius:8px;padding:.1rem .5rem;text-decoration:none;font-size:.9rem}
nav.boards a[aria-current]{background:#ffa242;color:var(--ink)}
nav.pager,nav.days,.links{display:flex;flex-wrap:wrap;gap:1rem;align-items:center}
blockquote.comment{margin:.5rem 0;padding:.5rem .75rem;background:#fff;border-left:6px solid #ffa242;white-space:pre-wrap;overflow-wrap:anywhere}
pre.report{background:#1c1830;color:#fff3d6;padding:.75rem;border-radius:8px;overflow:auto;max-height:30rem;font-size:.8rem}
video{display:block;width:100%;max-width:640px;height:auto;background:#000;border:3px solid var(--ink);border-radius:8px}
.note,.empty{color:var(--soil);font-style:italic}
.refused{background:#ffc9b8;border:2px solid #c0392b;border-radius:8px;padding:.5rem .75rem;overflow-wrap:anywhere}
form.upload input{font:inherit;padding:.3rem;max-width:100%}
form.upload button{font:inherit;font-weight:bold;background:#ffa242;border:3px solid var(--ink);border-radius:8px;padding:.3rem 1.2rem;cursor:pointer}
.fall img{width:64px;height:64px}
footer.floor{margin-top:1.5rem;min-height:3rem;background:url(/static/podloga.png) repeat-x top left/32px 16px;padding-top:1.2rem;color:#9280a7;font-size:.85rem;text-align:center}
@media (min-width:50rem){.cols{display:grid;grid-template-columns:1fr 1fr;gap:0 1.5rem}.cols table.results{grid-row:span 2}}
@media (max-width:40rem){.wide{display:none}body{padding:0 .4rem}main{padding:.75rem .6rem}th,td{padding:.25rem .3rem}h1{font-size:1.4rem}}
)css";
  // The same string object is returned on every call, so callers can keep the reference.
  return css;
}
