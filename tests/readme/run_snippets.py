"""Runs every example of a README (README.md, python/README.md) as a user
would after scripts/setup.sh, in a scratch copy of the project's folder
whose build/ is the build's, whose build/sample/ holds the sample
recordings and whose rec.raw is sample.raw: sh blocks with sh, matlab
blocks in octave-cli, python blocks with Debian's interpreter (matplotlib
drawing with its Agg backend), the cpp block and the cmake block as a
project of its own against the installed dev component. Each audience (each
section "## ...") starts on a fresh account, a home folder of its own that
is empty; the blocks of a section run in order in it, so its configuration
step comes first. An ini block is written as that home's browser.ini. A
block after "<!-- snippet: not run (why) -->" is left out; any other
failure fails the run, as does a table of the header's fields that does not
name the fields of megmeta's struct in their order, or a picture the README
shows (docs/...png) that its examples did not draw again.

    run_snippets.py README SOURCE BUILD SAMPLE_WRITER OCTAVE_CLI CMAKE
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

BLOCK = re.compile(r"(?:<!-- snippet: ([^>]*) -->\n)?^( *)```(\w+)\n(.*?)^\2```", re.M | re.S)


SECTION = re.compile(r"^## .*$", re.M)
PICTURE = re.compile(r"!\[[^\]]*\]\((docs/[^)]+\.png)\)")


def blocks(readme):
    """Each block's line, note, language, body and the section it is in."""
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    for match in BLOCK.finditer(text):
        note, indent, language, body = match.groups()
        body = "".join(line[len(indent) :] + "\n" for line in body.splitlines())
        sections = SECTION.findall(text, 0, match.start())
        section = sections[-1] if sections else ""
        yield text.count("\n", 0, match.start()) + 1, note or "", language, body, section


def field_table(readme):
    """The field names of the table of the header's fields, in its order."""
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    table = text[text.index("## The header's fields") :]
    table = table[: table.index("\n## ")]
    names = []
    for line in table.splitlines():
        if line.startswith("| `"):
            names += re.findall(r"`(\w+)`", line.split("|")[1])
    return names


def project_copy(source, build, scratch):
    """The project's folder as a user has it, without writing into it: the
    sources linked, python/ copied (pip writes beside it), build/ a folder
    of links to the build's entries."""
    project = os.path.join(scratch, "project")
    os.mkdir(project)
    for name in os.listdir(source):
        if name.startswith(".") or name.startswith("build"):
            continue
        if name in ("python", "docs"):
            shutil.copytree(
                os.path.join(source, name),
                os.path.join(project, name),
                ignore=shutil.ignore_patterns("__pycache__", "*.egg-info", "*.so"),
            )
        else:
            os.symlink(os.path.join(source, name), os.path.join(project, name))
    os.mkdir(os.path.join(project, "build"))
    for name in os.listdir(build):
        if name != "sample":
            os.symlink(os.path.join(build, name), os.path.join(project, "build", name))
    return project


def main(readme, source, build, writer, octave, cmake):
    name = os.path.relpath(readme, source)
    scratch = tempfile.mkdtemp(prefix="readme-")
    try:
        project = project_copy(source, build, scratch)
        subprocess.run([writer, os.path.join(project, "build", "sample")], check=True)
        # The pictures the README shows, which its examples must draw again.
        with open(readme, encoding="utf-8") as f:
            pictures = sorted(set(PICTURE.findall(f.read())))
        for picture in pictures:
            if os.path.exists(os.path.join(project, picture)):
                os.remove(os.path.join(project, picture))
        # The short name of the Python package's README.
        os.symlink(os.path.join("build", "sample", "sample.raw"), os.path.join(project, "rec.raw"))
        prefix = os.path.join(scratch, "prefix")
        subprocess.run(
            [cmake, "--install", build, "--component", "dev", "--prefix", prefix],
            check=True,
            stdout=subprocess.DEVNULL,
        )
        env = dict(
            os.environ,
            MPLBACKEND="Agg",
            PYTHONPATH=os.path.join(project, "build", "python"),
            PKG_CONFIG_PATH=os.path.join(prefix, "lib", "pkgconfig"),
            MEGREAD_BUILD_JOBS="4",
            PYTHONDONTWRITEBYTECODE="1",
        )
        ran = skipped = 0
        cpp_file = None
        homes = {}
        for line, note, language, body, section in blocks(readme):
            where = f"{name} line {line} ({language})"
            if section not in homes:
                homes[section] = os.path.join(scratch, f"home{len(homes)}")
                os.mkdir(homes[section])
            home = env["HOME"] = homes[section]
            if note.startswith("not run"):
                assert "(" in note, f"{where}: a block left out says why"
                skipped += 1
                continue
            command = None
            if language == "ini":
                with open(os.path.join(home, "browser.ini"), "w") as f:
                    f.write(body)
            elif language == "cpp":
                cpp_file = os.path.join(project, re.match(r"// (\S+\.cpp):", body).group(1))
                with open(cpp_file, "w") as f:
                    f.write(body)
            elif language == "cmake":
                folder = os.path.join(scratch, "cmake-project")
                os.makedirs(folder)
                shutil.copy(cpp_file, folder)
                with open(os.path.join(folder, "CMakeLists.txt"), "w") as f:
                    f.write(body)
                command = (
                    f"'{cmake}' -S '{folder}' -B '{folder}/build' -DCMAKE_PREFIX_PATH='{prefix}' >/dev/null"
                    f" && '{cmake}' --build '{folder}/build' >/dev/null"
                    f" && '{folder}/build/reader' build/sample/sample.raw"
                )
            elif language == "sh":
                command = body
            elif language == "matlab":
                script = os.path.join(scratch, f"snippet_{line}.m")
                with open(script, "w") as f:
                    f.write(body)
                command = f"'{octave}' --norc --no-history --quiet --no-window-system '{script}'"
            elif language == "python":
                script = os.path.join(scratch, f"snippet_{line}.py")
                with open(script, "w") as f:
                    f.write(body)
                command = f"/usr/bin/python3 '{script}'"
            else:
                raise AssertionError(f"{where}: no way to run a {language} block")
            if command is not None:
                done = subprocess.run(
                    ["sh", "-e", "-c", command], cwd=project, env=env, capture_output=True, text=True
                )
                if done.returncode != 0:
                    print(
                        f"{where} failed with status {done.returncode}:\n{body}\n--- output:\n"
                        f"{done.stdout}\n--- errors:\n{done.stderr}"
                    )
                    return 1
            ran += 1
        for picture in pictures:
            path = os.path.join(project, picture)
            if not os.path.exists(path) or open(path, "rb").read(8) != b"\x89PNG\r\n\x1a\n":
                print(f"{name}: the examples did not draw {picture}")
                return 1
        if "## The header's fields" not in open(readme, encoding="utf-8").read():
            print(f"{name}: {ran} examples run, {skipped} left out")
            return 0 if ran > 0 else 1
        # The table of fields names every field of megmeta's struct, in its order.
        env["HOME"] = os.path.join(scratch, "fields-home")
        os.mkdir(env["HOME"])
        fields = subprocess.run(
            [
                "/usr/bin/python3",
                "-c",
                "import megread; print(' '.join(megread.read_header(" "'build/sample/sample.raw')))",
            ],
            cwd=project,
            env=env,
            capture_output=True,
            text=True,
            check=True,
        ).stdout.split()
        if field_table(readme) != fields:
            print(
                f"{name}'s table of fields differs from the header's fields:\n{field_table(readme)}\n{fields}"
            )
            return 1
        print(f"{name}: {ran} examples run, {skipped} left out; its table names the {len(fields)} fields")
        return 0 if ran > 0 else 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
