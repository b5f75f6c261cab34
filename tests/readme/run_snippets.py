"""Runs every example of a README (README.md, python/README.md) as a user
would after scripts/setup.sh, in a scratch copy of the project's folder
whose build/ is the build's, whose build/sample/ holds the sample
recordings and whose rec.raw is sample.raw: sh blocks with sh, matlab
blocks in octave-cli, python blocks with Debian's interpreter, the cpp
block and the cmake block as a project of its own against the installed
dev component. The ini block is the browser.ini of the home folder they
all use. A block after "<!-- snippet: not run (why) -->" is left out; any
other failure fails the run, as does a table of the header's fields that
does not name the fields of megmeta's struct in their order.

    run_snippets.py README SOURCE BUILD SAMPLE_WRITER OCTAVE_CLI CMAKE
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

BLOCK = re.compile(r"(?:<!-- snippet: ([^>]*) -->\n)?^( *)```(\w+)\n(.*?)^\2```", re.M | re.S)


def blocks(readme):
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    for match in BLOCK.finditer(text):
        note, indent, language, body = match.groups()
        body = "".join(line[len(indent) :] + "\n" for line in body.splitlines())
        yield text.count("\n", 0, match.start()) + 1, note or "", language, body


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
        if name == "python":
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
        home = os.path.join(scratch, "home")
        subprocess.run([writer, os.path.join(project, "build", "sample"), home], check=True)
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
            HOME=home,
            PYTHONPATH=os.path.join(project, "build", "python"),
            PKG_CONFIG_PATH=os.path.join(prefix, "lib", "pkgconfig"),
            MEGREAD_BUILD_JOBS="4",
            PYTHONDONTWRITEBYTECODE="1",
        )
        ran = skipped = 0
        cpp_file = None
        for line, note, language, body in blocks(readme):
            where = f"{name} line {line} ({language})"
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
        if "## The header's fields" not in open(readme, encoding="utf-8").read():
            print(f"{name}: {ran} examples run, {skipped} left out")
            return 0 if ran > 0 else 1
        # The table of fields names every field of megmeta's struct, in its order.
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
