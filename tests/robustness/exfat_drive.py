"""A small exFAT file system in an image file, mounted through FUSE: the
backup drive of the runs on a root that ignores case, keeps no modes, makes
no hard links and refuses some names."""

import os
import subprocess

IMAGE_SIZE = "768M"


def unavailable_reason():
    """Why an exFAT drive cannot be mounted here, or None when it can."""
    if not os.path.exists("/dev/fuse"):
        return "no /dev/fuse here"
    if os.geteuid() != 0:
        return "mounting an image needs root"
    for tool in ("mkfs.exfat", "mount.exfat-fuse", "losetup"):
        if not any(os.access(os.path.join(folder, tool), os.X_OK)
                   for folder in os.environ.get("PATH", "").split(os.pathsep) + ["/usr/sbin", "/sbin"]):
            return f"{tool} is missing"
    return None


def _run(arguments):
    return subprocess.run(arguments, check=True, capture_output=True, text=True).stdout.strip()


class ExfatDrive:
    """Mounts a fresh image at `mount_point`; `close()` unmounts it and frees
    its loop device."""

    def __init__(self, image, mount_point):
        self.mount_point = mount_point
        self.device = None
        self.mounted = False
        _run(["truncate", "-s", IMAGE_SIZE, image])
        _run(["mkfs.exfat", image])
        self.device = _run(["losetup", "-f", "--show", image])
        os.makedirs(mount_point, exist_ok=True)
        _run(["mount.exfat-fuse", self.device, mount_point])
        self.mounted = True

    def close(self):
        if self.mounted:
            subprocess.run(["umount", self.mount_point], capture_output=True)
            self.mounted = False
        if self.device:
            subprocess.run(["losetup", "-d", self.device], capture_output=True)
            self.device = None
