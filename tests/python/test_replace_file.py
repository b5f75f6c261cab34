"""megread's replace_file (write_coil_def saves through it) under other
users and other threads: access lists kept, links others planted in shared
folders refused, and saves from several threads each whole."""

import os
import shutil
import subprocess
import threading

import pytest

from megread._megread import replace_file


def test_access_list_is_kept(tmp_path):
    if shutil.which("setfacl") is None:
        pytest.skip("setfacl is not installed (package acl)")
    path = tmp_path / "coil_def.dat"
    path.write_bytes(b"old")
    os.chmod(path, 0o660)
    made = subprocess.run(["setfacl", "-m", "g::---,g:nogroup:rw,m::rw", str(path)], capture_output=True)
    if made.returncode != 0:
        pytest.skip("this file system has no access lists: " + made.stderr.decode())
    before = os.getxattr(path, "system.posix_acl_access")
    inode = os.stat(path).st_ino
    replace_file(path, b"new")
    assert path.read_bytes() == b"new"
    assert os.stat(path).st_ino != inode, "replaced by a new file, not written in place"
    assert os.getxattr(path, "system.posix_acl_access") == before
    assert os.stat(path).st_mode & 0o7777 == 0o660


@pytest.mark.skipif(
    not hasattr(os, "geteuid") or os.geteuid() != 0, reason="needs root to give a link to another user"
)
def test_link_another_user_planted_in_a_shared_folder_is_refused(tmp_path):
    os.chmod(tmp_path, 0o755)
    rootonly = tmp_path / "rootonly"
    rootonly.mkdir(mode=0o700)
    target = rootonly / "target"
    target.write_bytes(b"secret")
    os.chmod(target, 0o600)
    shared = tmp_path / "shared"
    shared.mkdir()
    os.chmod(shared, 0o1777)
    link = shared / "coil_def.dat"
    os.symlink("../rootonly/target", link)
    os.lchown(link, 65534, 65534)
    with pytest.raises(PermissionError):
        replace_file(link, b"new")
    assert target.read_bytes() == b"secret"
    # The caller's own link there is followed.
    os.lchown(link, 0, 0)
    replace_file(link, b"new")
    assert target.read_bytes() == b"new"


def test_saves_from_threads_are_each_whole(tmp_path):
    path = tmp_path / "coil_def.dat"
    contents = [bytes([65 + n]) * (5000 + 977 * n) for n in range(8)]
    path.write_bytes(contents[0])
    seen = []
    failures = []

    def save(n):
        for _ in range(20):
            try:
                replace_file(path, contents[n])
            except OSError as error:
                failures.append(error)
            seen.append(path.read_bytes())

    threads = [threading.Thread(target=save, args=(n,)) for n in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not failures
    assert all(s in contents for s in seen)
    assert not [n for n in os.listdir(tmp_path) if ".rk_" in n]
