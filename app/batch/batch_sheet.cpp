// The contact sheet of a batch, index.html: a summary, the failures, then
// every picture with what came of its file. One page with no server behind
// it: the pictures load as they scroll into view, and a few lines of script
// sort them by name, triangles or time. Every text is escaped: a file named
// "<script>" shows as that name.
#include <cmath>
#include <cstdio>
#include <glib.h>
#include <map>

#include "app/batch/batch.h"
#include "host/platform/paths.h"

namespace q5view {
namespace {

// Any text (bytes) as HTML text or attribute value.
std::string Html(const std::string& text) {
    // g_markup_escape_text wants UTF-8 and a file name can be any bytes, so DisplayName has to
    // come first. Quotes are escaped too, which lets the result stand inside a quoted attribute.
    // The -1 means up to the closing zero.
    return host::TakeGlibString(g_markup_escape_text(host::DisplayName(text).c_str(), -1));
}

// A path of bytes as a link: each byte outside the unreserved set and '/'
// percent-encoded, then escaped for the attribute.
std::string Href(const std::string& path) { return Html(host::PercentEncoded(path)); }

// "1 material", "2 materials".
std::string Count(long n, const char* one, const char* many) {
    // Zero takes the plural: "0 files".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// For reading only: 0.004 shows as "0.00 s", while Figure keeps whole milliseconds for the sort.
std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

// The ids and classes here are the ones written by Summary, Failures, Caption and Figure, and "on"
// is set by the script; rename them together.
const char kStyle[] =
    "<style>body{font-family:sans-serif;background:#222;color:#ddd;margin:12px}"
    "a{color:#9cf}h1{font-size:20px}h2{font-size:16px}"
    "#summary p{margin:4px 0}dl{font-size:13px;margin:4px 0}dt{display:inline;color:#aaa}"
    "dd{display:inline;margin:0 14px 0 4px}"
    "#failures li{font-size:13px;margin:2px 0}.error{color:#f88}"
    "figure{display:inline-block;margin:6px;width:260px;vertical-align:top}"
    "img{max-width:256px;max-height:256px;background:#000}"
    "figcaption{font-size:12px;word-break:break-all}"
    "ul.warnings{margin:2px 0;padding-left:16px;color:#fc6}"
    ".blank img{outline:2px dashed #f80}.blank-mark{color:#f80}"
    ".sort a.on{font-weight:bold;color:#fff}</style>\n";

// Sorts the figures by the hash's key (#sort=name, triangles or time), the
// largest first for numbers; the failures keep their place.
const char kScript[] =
    "<script>\n"
    "(function(){\n"
    "  function sort(){\n"
    "    var m=/^#sort=(name|triangles|time)$/.exec(location.hash);\n"
    "    var key=m?m[1]:'name';\n"
    "    var sheet=document.getElementById('sheet');\n"
    "    var figures=Array.prototype.slice.call(sheet.children);\n"
    "    figures.sort(function(a,b){\n"
    "      if(key==='name'){var p=a.dataset.name,q=b.dataset.name;return p<q?-1:p>q?1:0;}\n"
    "      return Number(b.dataset[key])-Number(a.dataset[key]);\n"
    "    });\n"
    "    figures.forEach(function(f){sheet.appendChild(f);});\n"
    "    document.querySelectorAll('.sort a').forEach(function(a){\n"
    "      a.className=a.getAttribute('href')==='#sort='+key?'on':'';\n"
    "    });\n"
    "  }\n"
    "  window.addEventListener('hashchange',sort);\n"
    "  sort();\n"
    "})();\n"
    "</script>\n";

// `rendered` and `failed` add up to the number of entries. `warned` and `blank` are parts of
// `rendered` and may overlap.
struct Counts {
    std::size_t rendered = 0, warned = 0, blank = 0, failed = 0;
};

Counts CountOf(const BatchIndex& index) {
    Counts c;
    for (const BatchEntry& e : index.entries) {
        // A non-empty error is what makes an entry a failure, here as in Failures and
        // BatchIndexHtml, so the counts agree with the two lists. Its warnings and blank mark are
        // not counted.
        if (!e.error.empty()) {
            ++c.failed;
            continue;
        }
        ++c.rendered;
        // Counts files, not warnings: a file with three warnings adds 1.
        c.warned += e.warnings.empty() ? 0 : 1;
        c.blank += e.blank ? 1 : 0;
    }
    return c;
}

// Each set of settings the entries name, with how many files it rendered.
std::string SettingsHtml(const BatchIndex& index) {
    // Uses by digest. Each entry names two sets, one of picture settings and one of limits, and
    // adds one to both.
    std::map<std::string, std::size_t> uses;
    for (const BatchEntry& e : index.entries) {
        ++uses[e.settings];
        ++uses[e.limits];
    }
    std::string html;
    for (const BatchSettingsSet& set : index.settings) {
        // A set that no entry names is left out of the page.
        auto used = uses.find(set.digest);
        if (used == uses.end())
            continue;
        html += "<dl class=\"settings\">";
        for (const BatchSetting& s : set.settings)
            if (!s.value.empty())
                html += "<dt>" + Html(s.name) + "</dt><dd>" + Html(s.value) + "</dd>";
        // One run's settings make two sets, and a file count beside them would say nothing new.
        // With more, the count shows how the files are spread over them.
        if (index.settings.size() > 2)
            html += "<dt>files</dt><dd>" + std::to_string(used->second) + "</dd>";
        html += "</dl>\n";
    }
    return html;
}

// Gives, for example, "12 files: 11 rendered (2 with warnings, 1 empty), 1 failed".
std::string Summary(const BatchIndex& index, int64_t made) {
    const Counts c = CountOf(index);
    std::string html = "<header id=\"summary\"><h1>q5view batch</h1>\n<p class=\"counts\">" +
                       Count(long(index.entries.size()), "file", "files") + ": " +
                       std::to_string(c.rendered) + " rendered (" + std::to_string(c.warned) +
                       " with warnings, " + std::to_string(c.blank) + " empty), ";
    // A link only when something failed, because Failures writes no section for it to lead to
    // otherwise.
    html += c.failed == 0 ? "0 failed"
                          : "<a href=\"#failures\">" + std::to_string(c.failed) + " failed</a>";
    html += "</p>\n<p class=\"date\">Made " + BatchTime(made, "%Y-%m-%d %H:%M UTC") + "</p>\n" +
            SettingsHtml(index);
    // The links change only the page's hash; the script at the end listens for that and sorts.
    // Without script the pictures stay in the index's order.
    html += "<p class=\"sort\">Sort by <a href=\"#sort=name\">name</a> "
            "<a href=\"#sort=triangles\">triangles</a> <a href=\"#sort=time\">time</a></p>"
            "</header>\n";
    return html;
}

std::string Failures(const BatchIndex& index) {
    std::string html;
    for (const BatchEntry& e : index.entries)
        if (!e.error.empty())
            html += "<li><span class=\"source\">" + Html(e.source) +
                    "</span>: <span class=\"error\">" + Html(e.error) + "</span> (status " +
                    std::to_string(e.status) + ")</li>\n";
    // No failures, no section: the heading would stand over an empty list.
    if (html.empty())
        return html;
    return "<section id=\"failures\"><h2>Failed</h2>\n<ul>\n" + html + "</ul></section>\n";
}

std::string Caption(const BatchEntry& e) {
    std::string caption = "<span class=\"source\">" + Html(e.source) + "</span>";
    std::string facts;
    // A negative count is left out, while 0 is shown as "0 triangles".
    if (e.triangles >= 0)
        facts = Count(e.triangles, "triangle", "triangles");
    if (e.materials >= 0)
        facts += (facts.empty() ? "" : ", ") + Count(e.materials, "material", "materials");
    // The time is added in any case, so the line of facts is never empty: "1200 triangles, 1
    // material, 0.35 s", or "0.35 s" alone.
    facts += (facts.empty() ? "" : ", ") + Seconds(e.seconds);
    caption += "<br>" + facts;
    if (e.blank)
        caption += "<br><span class=\"blank-mark\">empty: the background alone</span>";
    if (!e.warnings.empty()) {
        caption += "<ul class=\"warnings\">";
        for (const std::string& w : e.warnings)
            caption += "<li>" + Html(w) + "</li>";
        caption += "</ul>";
    }
    return caption;
}

// The data- attributes are the script's sort keys, so their names must match the ones in its hash
// pattern. Numbers go in bare, the time in whole milliseconds: 1.2346 s becomes 1235. A triangle
// count of -1 sorts last, as the largest come first.
std::string Figure(const BatchEntry& e) {
    return "<figure" + std::string(e.blank ? " class=\"blank\"" : "") + " data-name=\"" +
           Html(e.source) + "\" data-triangles=\"" + std::to_string(e.triangles) +
           "\" data-time=\"" + std::to_string(std::llround(e.seconds * 1000.0)) + "\"><a href=\"" +
           Href(e.picture) + "\"><img loading=\"lazy\" src=\"" + Href(e.picture) + "\" alt=\"" +
           Html(e.source) + "\"></a><figcaption>" + Caption(e) + "</figcaption></figure>\n";
}

} // namespace

std::string BatchIndexHtml(const BatchIndex& index, int64_t made) {
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                       "<title>q5view batch</title>\n";
    html += kStyle;
    html += "</head><body>\n" + Summary(index, made) + Failures(index);
    html += "<section id=\"pictures\"><h2>Pictures</h2>\n<div id=\"sheet\">\n";
    // Failed entries get no figure. The figures must be direct children of the sheet, since the
    // script reorders its children and reads the sort keys from them.
    for (const BatchEntry& e : index.entries)
        if (e.error.empty())
            html += Figure(e);
    html += "</div></section>\n";
    // The script sorts as soon as it is read, so it has to follow the sheet and the sort links;
    // earlier in the page it would not find them.
    html += kScript;
    html += "</body></html>\n";
    return html;
}

} // namespace q5view
