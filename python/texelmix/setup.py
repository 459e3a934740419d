"""Builds the texelmix extension module with setuptools.

    pip install --no-build-isolation ./python/texelmix

Project metadata is in pyproject.toml; this file adds the extension module
and, where needed, a small stand-in for the bdist_wheel command (below).
"""

import base64
import hashlib
import os
import shutil
import sysconfig
import zipfile

from setuptools import Command, Extension, setup


class _MinimalBdistWheel(Command):
    """Packs the built extension into a wheel.

    pip builds every project through bdist_wheel, which setuptools only
    carries itself from version 70.1 on and otherwise takes from the
    separate 'wheel' package.  Where neither is installed (the setuptools
    bundled with Python 3.11, offline), this stand-in lets the build go on.
    It handles what this project needs: platform-specific files from the
    build directory and the metadata from egg_info.
    """

    description = "create a wheel distribution (minimal stand-in)"
    user_options = [("dist-dir=", "d", "directory to put the wheel in")]

    def initialize_options(self):
        self.dist_dir = None

    def finalize_options(self):
        if self.dist_dir is None:
            self.dist_dir = "dist"

    # Called by the dist_info command when pip asks for the metadata.
    def egg2dist(self, egginfo_path, distinfo_path):
        os.makedirs(distinfo_path, exist_ok=True)
        shutil.copyfile(os.path.join(egginfo_path, "PKG-INFO"),
                        os.path.join(distinfo_path, "METADATA"))

    @staticmethod
    def _tag():
        from setuptools.extern.packaging import tags

        # The plain platform tag of this interpreter: a locally built wheel
        # makes no manylinux promise.
        plat = sysconfig.get_platform().replace("-", "_").replace(".", "_")
        all_tags = list(tags.sys_tags())
        tag = next((t for t in all_tags if t.platform == plat), all_tags[0])
        return "%s-%s-%s" % (tag.interpreter, tag.abi, tag.platform)

    def run(self):
        self.run_command("build")
        self.run_command("egg_info")
        build_lib = self.get_finalized_command("build").build_lib
        egg_info = self.get_finalized_command("egg_info").egg_info

        name = self.distribution.get_name().replace("-", "_")
        version = self.distribution.get_version().replace("-", "_")
        tag = self._tag()
        info = "%s-%s.dist-info" % (name, version)
        os.makedirs(self.dist_dir, exist_ok=True)
        path = os.path.join(self.dist_dir,
                            "%s-%s-%s.whl" % (name, version, tag))

        records = []
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as wheel:
            def add(arcname, payload):
                wheel.writestr(arcname, payload)
                digest = base64.urlsafe_b64encode(
                    hashlib.sha256(payload).digest()).rstrip(b"=").decode()
                records.append("%s,sha256=%s,%d"
                               % (arcname, digest, len(payload)))

            for root, _, files in os.walk(build_lib):
                for file in sorted(files):
                    full = os.path.join(root, file)
                    arcname = os.path.relpath(full, build_lib)
                    with open(full, "rb") as handle:
                        add(arcname.replace(os.sep, "/"), handle.read())
            with open(os.path.join(egg_info, "PKG-INFO"), "rb") as handle:
                add(info + "/METADATA", handle.read())
            add(info + "/WHEEL", ("Wheel-Version: 1.0\n"
                                  "Generator: texelmix setup.py\n"
                                  "Root-Is-Purelib: false\n"
                                  "Tag: %s\n" % tag).encode())
            records.append(info + "/RECORD,,")
            wheel.writestr(info + "/RECORD", "\n".join(records) + "\n")


def _cmdclass():
    for module in ("setuptools.command.bdist_wheel", "wheel.bdist_wheel"):
        try:
            __import__(module)
            return {}  # a real bdist_wheel is there
        except ImportError:
            pass
    return {"bdist_wheel": _MinimalBdistWheel}


setup(
    ext_modules=[Extension("texelmix", sources=["texelmix.cpp"],
                           language="c++")],
    cmdclass=_cmdclass(),
)
