#!/usr/bin/env python3
"""Writes data/q5view.1, the man page, from what `q5view --help` and
`q5view --version` print, so that they cannot drift (a test checks that the
page names every option).

    scripts/man-page.py build/bin/q5view > data/q5view.1
"""
import re
import subprocess
import sys

HEAD = r'''.\" The q5view manual page. Made from "q5view --help" and "q5view --version"
.\" by scripts/man-page.py: run it again when the options change.
.TH Q5VIEW 1 "" "q5view {version}" "User Commands"
.SH NAME
q5view \- show 3D models through the OpenGL driver plug-in
.SH SYNOPSIS
.B q5view
[\fIOPTION\fR...] [\fIMODEL\fR...]
.br
.B q5view \-\-out
\fIFILE\fR|\fIDIR\fR|\fIPATTERN\fR [\fIOPTION\fR...] \fIMODEL\fR...
.br
.B q5view \-\-batch
[\fIOPTION\fR...] \fB\-\-out\-dir\fR \fIDIR\fR \fIPATH\fR...
.br
.B q5view \-\-thumbnail
\fISIZE\fR \fIINPUT\fR \fIOUTPUT\fR
.br
.B q5view \-\-merge\-index \-\-out\-dir
\fIDIR\fR \fIINDEXDIR\fR...
'''

EXAMPLES = r'''.SH EXAMPLES
.TP
.B q5view bunny.obj
Show a model in a window.
.TP
.B q5view model.glb \-\-out frame.png \-\-size 800x600 \-\-mode wire
Write one wireframe frame of 800 by 600 pixels, with no window.
.TP
.B q5view *.stl \-\-out shots/%n\-wire.png \-\-mode wire
One picture per model: shots/NAME\-wire.png.
.TP
.B q5view model.obj \-\-env skybox/ \-\-light point:2,2,3:ffe0c0
Reflect the six pictures of skybox/, add a warm point light.
.TP
.B q5view \-\-batch models/ \-\-out\-dir pictures \-\-size 256x256 \-\-jobs 8
Render every model file under models/ to pictures/, with an index.json and
a contact sheet index.html.
.TP
.B q5view \-\-thumbnail 256 model.stl thumb.png
The 256 by 256 thumbnail a file manager asks for.
.TP
.B q5view \-\-info
The driver's identity and what it can do.
'''

TAIL = r'''.SH FILES
.TP
.I $XDG_CONFIG_HOME/q5view/config
The viewer's configuration (else \fI~/.config/q5view/config\fR), a key
file. Every run reads it; only the window saves it, atomically.
.TP
.I DIR/index.json\fR, \fIDIR/index.html
What a batch made of each file, and a contact sheet of its pictures.
.SH ENVIRONMENT
.TP
.B Q5_PLUGIN
The plug-in to load when \fB\-\-plugin\fR is not given.
.TP
.B Q5VIEW_TEXTURE_PATH
Folders (separated by colons) searched for textures after the model's own.
.TP
.B DISPLAY
The X display of the window. Without one, \fB\-\-out\fR, \fB\-\-info\fR and
\fB\-\-batch\fR start an X server of their own (Xvfb); \fB\-\-thumbnail\fR
always does, whatever DISPLAY says.
.TP
.B XDG_CONFIG_HOME
Where the configuration is kept; a relative path is ignored.
.SH EXIT STATUS
0 done (warnings too, unless \fB\-\-strict\fR); 1 no plug-in, driver,
display or GL context, a configuration not saved, or (\fB\-\-batch\fR,
\fB\-\-merge\-index\fR) some files failed; 2 bad input: options, a model,
with \fB\-\-strict\fR any warning, or bad batch arguments.
.SH SEE ALSO
.BR f3d (1),
.BR osgviewer (1),
.BR parallel (1)
'''


def roff(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return re.sub(r"^([.'])", r"\\&\1", text, flags=re.M)


def run(*arguments):
    return subprocess.run([sys.argv[1], *arguments], capture_output=True, text=True,
                          check=True).stdout


def main():
    # "q5view 8.1.6 (...)": the version for the page's header.
    version = run("--version").split()[1]
    lines = run("--help").splitlines()
    out = [HEAD.replace("{version}", version)]
    i = 0
    # The summary: the paragraph after the usage line.
    while i < len(lines) and not lines[i].startswith("Loads"):
        i += 1
    summary = []
    while i < len(lines) and lines[i].strip():
        summary.append(lines[i])
        i += 1
    out.append(".SH DESCRIPTION\n" + roff(" ".join(summary)) + "\n")
    while i < len(lines) and not lines[i].startswith("Application Options"):
        i += 1
    i += 1
    out.append(".SH OPTIONS\n")
    option = re.compile(r"^\s+((?:-\w, )?--[\w-]+(?:=\S+)?)\s+(.*)$")
    while i < len(lines) and lines[i].strip():
        m = option.match(lines[i])
        if m:
            names = m.group(1).split("=", 1)
            head = "\\fB" + roff(names[0]) + "\\fR"
            if len(names) > 1:
                head += "=\\fI" + roff(names[1]) + "\\fR"
            out.append(".TP\n" + head + "\n" + roff(m.group(2)) + "\n")
        i += 1
    # The rest of --help: the notes on models, lights, several models, the
    # window's keys and the exit status, as paragraphs.
    out.append(".SH NOTES\n")
    block = []
    for line in lines[i:] + [""]:
        if line.strip():
            block.append(line)
            continue
        if block:
            if all(l.startswith("  ") for l in block[1:]) and len(block) > 1:
                out.append(".PP\n" + roff(block[0].strip()) + "\n.nf\n" +
                           "\n".join(roff(l.strip()) for l in block[1:]) + "\n.fi\n")
            else:
                out.append(".PP\n" + roff(" ".join(l.strip() for l in block)) + "\n")
            block = []
    out.append(EXAMPLES)
    out.append(TAIL)
    sys.stdout.write("".join(out))


main()
