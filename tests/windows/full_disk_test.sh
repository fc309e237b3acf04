#!/bin/sh
# The save error box when the disk is full: mounts a small file system of
# its own, puts a settings file on it, fills it, and runs the dialog test
# that confirms the dialog there and reads the box (ZP_FULL_DISK_FOLDER).
#
#   full_disk_test.sh WINE DIALOG_TEST_EXE    (exits 77 when it cannot mount)
set -eu
wine="$1"
exe="$2"

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: mounting a file system needs root"
  exit 77
fi
disk=$(mktemp -d)
if ! mount -t tmpfs -o size=128k,mode=0777 tmpfs "$disk" 2>/dev/null; then
  rmdir "$disk"
  echo "SKIP: no tmpfs can be mounted here"
  exit 77
fi
trap 'umount "$disk"; rmdir "$disk"' EXIT
printf '[Parameters]\r\nTimeBoundary1=8\r\nTimeBoundary2=20\r\nTimeBoundary3=23\r\n[Area1]\r\nMarkPrice=1,5\r\nPrice1=1\r\n' \
  >"$disk/ZonePricer.ini"
dd if=/dev/zero of="$disk/filler" bs=4096 2>/dev/null || true
folder=$(winepath -w "$disk")
ZP_FULL_DISK_FOLDER="$folder" "$wine" "$exe" --gtest_filter='*FullDisk*'
