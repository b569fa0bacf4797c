#!/usr/bin/env bash
# make-image.sh DIR: makes the emulated 32-bit Windows test machine in DIR (which must not
# exist). The guest runs this host's own programs: its /usr and /etc are the host's, shared
# read-only over 9p, so Wine with its 32-bit loader, the MinGW-w64 tools, cmake and make are
# the ones installed here (the Windows step installs them). What DIR holds is what the host
# lacks: a kernel that executes 32-bit code (Debian's, from its package, not installed), an
# initrd of busybox and the modules that reach the shares, and a Wine prefix made by a first
# boot. As root; the host needs busybox-static and qemu-system-x86. DIR/complete is
# written last.
set -euo pipefail
dir=$1
files=$(cd "$(dirname "$0")" && pwd)
work=$dir.new
trap 'rm -rf "$work"' EXIT
rm -rf "$work"
mkdir -p "$work/deb" "$work/initrd"

# The newest kernel package of this release, downloaded, unpacked aside; package lists that are
# missing or older than the mirror are read anew once.
download_kernel() {
  local package
  package=$(apt-cache depends linux-image-amd64 2>/dev/null |
    awk '/Depends: linux-image-/ { print $2; exit }')
  [ -n "$package" ] &&
    (cd "$work/deb" && apt-get download -o APT::Sandbox::User=root "$package")
}
if ! download_kernel; then
  apt-get update -qq
  download_kernel || { echo "make-image.sh: no kernel package could be downloaded" >&2; exit 1; }
fi
dpkg-deb -x "$work"/deb/*.deb "$work/deb/root"
release=$(ls "$work/deb/root/lib/modules")
cp "$work/deb/root/boot/vmlinuz-$release" "$work/vmlinuz"

# The initrd: busybox, /init and the modules of the virtio 9p transport, in load order.
initrd=$work/initrd
mkdir -p "$initrd/modules"
cp /bin/busybox "$initrd/busybox"
kernel_modules=$work/deb/root/lib/modules/$release
: > "$initrd/modules/order"
# Adds MODULE to the initrd after the modules it depends on (their names in its .modinfo).
add_module() {
  local module=$1 file needs
  grep -qx "$module" "$initrd/modules/order" && return 0
  file=$(find "$kernel_modules" -name "$module.ko" -o -name "$module.ko.xz" | head -n 1)
  [ -n "$file" ] || { echo "make-image.sh: no module $module" >&2; return 1; }
  case $file in
  *.xz) xz -dc "$file" > "$initrd/modules/$module.ko" ;;
  *) cp "$file" "$initrd/modules/$module.ko" ;;
  esac
  needs=$(busybox strings -a "$initrd/modules/$module.ko" | sed -n 's/^depends=//p' | tr ',' ' ')
  for need in $needs; do
    add_module "$need"
  done
  echo "$module" >> "$initrd/modules/order"
}
for module in virtio_pci 9pnet_virtio 9p; do
  add_module "$module"
done
install -m 755 "$files/vminit" "$initrd/init"
(cd "$initrd" && find . | busybox cpio -o -H newc 2>/dev/null | gzip -1) > "$work/initrd.img"
rm -rf "$work/deb" "$initrd"

# The first boot makes the Wine prefix every run starts from (minutes under emulation).
. "$files/machine.sh"
trap 'vm_stop; rm -rf "$work"' EXIT
vm_boot "$work" ""
vm_run 1800 "$vm_wine_env
wineboot -i
wineserver -w
tar -C \"\$WINEPREFIX\" -cf '$work/whole-prefix.tar' . && echo prefix made"
vm_stop
# Wine copies its own libraries into the prefix (over a gigabyte); where a copy is the same as
# the library, a link to it does as well, and the prefix unpacked at each boot is small.
mkdir "$work/prefix"
tar -C "$work/prefix" -xf "$work/whole-prefix.tar"
rm "$work/whole-prefix.tar"
wine_libraries="/usr/lib/i386-linux-gnu/wine/i386-windows /usr/lib/x86_64-linux-gnu/wine/x86_64-windows"
find "$work/prefix" -type f -print0 | while IFS= read -r -d '' copy; do
  for library_dir in $wine_libraries; do
    library=$library_dir/${copy##*/}
    if [ -f "$library" ] && cmp -s "$copy" "$library"; then
      ln -sf "$library" "$copy"
      break
    fi
  done
done
tar -C "$work/prefix" -cf "$work/prefix.tar" .
rm -rf "$work/prefix"
touch "$work/complete"
mv "$work" "$dir"
trap - EXIT
