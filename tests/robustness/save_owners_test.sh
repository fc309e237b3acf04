#!/usr/bin/env bash
# SetParams confirmed and saved by other users, as offices share the
# settings file: owner, group, mode, ACL, extended attributes, links, a
# sticky folder and a read-only file, each a row of the table below. Every
# row checks SetParams' result, the file's bytes, owner, group, mode, ACL
# (getfacl), extended attributes (getfattr), and whether the file was
# replaced (a new inode) or rewritten in place (the same inode).
# Last, strace shows that the temporary file is created owner-only and
# widened only once it has the file's owner and group.
# Usage: save_owners_test.sh ZONEPRICER PLUGIN CONFIRM_DIALOG SOURCE_DIR
# Runs as root (it becomes unnamed users with setpriv); exits 77 (skipped)
# otherwise. The programs are copied to a folder every user can enter, so
# that the test also runs from a checkout other users cannot.
set -u
tool="$1"
plugin="$2"
dialog="$3"
src="$4"

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: needs root to save as other users"
  exit 77
fi
for program in setpriv getfacl setfacl getfattr setfattr stat; do
  if ! command -v "$program" >/dev/null; then
    echo "SKIP: $program is missing (scripts/setup.sh installs it)"
    exit 77
  fi
done

umask 022
work=$(mktemp -d /tmp/zp-save-owners.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir "$work/bin"
cp "$tool" "$work/bin/zonepricer"
cp "$plugin" "$work/bin/ZonePricer.so"
cp "$dialog" "$work/bin/ZonePricerDialog.so"
chmod 755 "$work/bin" "$work/bin/"*

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The file every row starts from, the shipped example: its values are
# already in the form a save writes them, so confirming it unchanged changes
# no byte.
cp "$src/examples/ZonePricer.ini" "$work/before.ini"
sed 's/^Price1=1$/Price1=7.25/' "$work/before.ini" >"$work/edited.ini"
cmp -s "$work/before.ini" "$work/edited.ini" && fail "the example has no [Area1] Price1=1 to edit"
# What a first save into a missing file holds: Init found no file, so all
# values but the edited one are 0.
cat >"$work/created.ini" <<'EOF'
[Area1]
MarkPrice=0
PriceWE=0
Price1=7.25
Price2=0
Price3=0
[Area2]
MarkPrice=0
PriceWE=0
Price1=0
Price2=0
Price3=0
EOF

if ! touch "$work/probe" || ! setfacl -m u:1234:rw "$work/probe" 2>/dev/null ||
  ! setfattr -n user.probe -v 1 "$work/probe" 2>/dev/null; then
  echo "SKIP: the file system under /tmp keeps no ACLs or extended attributes"
  exit 77
fi

# Unnamed users and groups: a=4001, b=4002, c=4003; the shared group 4100.
# Columns: name | folder owner:group mode | file owner:group mode |
#   saver uid:gid:supplementary groups (- for none) | Price1 typed (- for OK
#   on the tariff as shown) | extra setup | zonepricer edit's exit status |
#   file's owner:group mode afterwards | inode afterwards (new, same)
rows="
owner                |4001:4100 755 |4001:4100 640 |4001:4001:4100 |7.25 |-        |0 |4001:4100 640 |new
group member         |0:4100 775    |4001:4100 664 |4002:4002:4100 |7.25 |-        |0 |4002:4100 664 |new
only through group   |0:4100 775    |4002:4100 664 |4003:4100:-    |7.25 |-        |0 |4003:4100 664 |new
not in the group     |0:0 777       |4001:4100 666 |4003:4003:-    |7.25 |-        |0 |4001:4100 666 |same
sticky folder        |0:0 1777      |4001:4100 664 |4002:4002:4100 |7.25 |-        |0 |4001:4100 664 |same
acl with named user  |4001:4100 755 |4001:4100 640 |4001:4001:4100 |7.25 |acl      |0 |4001:4100 660 |new
acl saved by root    |4001:4100 755 |4001:4100 640 |0:0:-          |7.25 |acl      |0 |4001:4100 660 |new
extended attribute   |4001:4100 755 |4001:4100 640 |4001:4001:4100 |7.25 |xattr    |0 |4001:4100 640 |new
no acl, folder's one |4001:4100 755 |4001:4100 640 |4001:4001:4100 |7.25 |defacl   |0 |4001:4100 640 |new
hard link            |4001:4100 755 |4001:4100 640 |4001:4001:4100 |7.25 |hardlink |0 |4001:4100 640 |same
dangling symlink     |4001:4100 755 |-             |4001:4001:-    |7.25 |dangling |0 |4001:4001 644 |new
unchanged read-only  |4001:4100 755 |4001:4100 444 |4001:4001:-    |-    |-        |0 |4001:4100 444 |same
changed read-only    |4001:4100 755 |4001:4100 444 |4001:4001:-    |7.25 |-        |3 |4001:4100 444 |same
"

trim() { local s="$1"; s="${s#"${s%%[![:space:]]*}"}"; echo "${s%"${s##*[![:space:]]}"}"; }

# The file's access ACL and every extended attribute, owner lines left out.
acl_of() { getfacl -n -p --omit-header "$1" 2>&1; }
xattrs_of() { getfattr -h -d -m - -e hex --absolute-names "$1" 2>&1 | sed 1d; }

while IFS='|' read -r name folder_spec file_spec saver price extra want_rc want_owner want_inode; do
  name=$(trim "$name")
  [ -n "$name" ] || continue
  folder_spec=$(trim "$folder_spec")
  file_spec=$(trim "$file_spec")
  saver=$(trim "$saver")
  price=$(trim "$price")
  extra=$(trim "$extra")
  want_rc=$(trim "$want_rc")
  want_owner=$(trim "$want_owner")
  want_inode=$(trim "$want_inode")

  dir="$work/row-${name// /-}"
  mkdir "$dir"
  chown "${folder_spec% *}" "$dir"
  chmod "${folder_spec#* }" "$dir"
  file="$dir/ZonePricer.ini"
  if [ "$file_spec" != "-" ]; then
    cp "$work/before.ini" "$file"
    chown "${file_spec% *}" "$file"
    chmod "${file_spec#* }" "$file"
  fi
  case "$extra" in
    acl) setfacl -m u:1234:rw-,g::r--,m::rw- "$file" ;;
    xattr) setfattr -n user.tag -v office "$file" ;;
    defacl)
      # New files in the folder get the named user; the settings file has
      # no ACL of its own, and must not gain one.
      setfacl -d -m u:1234:rw- "$dir"
      setfacl -b "$file"
      ;;
    hardlink) ln "$file" "$dir/other.ini" ;;
    dangling)
      mkdir "$dir/store"
      chown "${folder_spec% *}" "$dir/store"
      ln -s store/ZonePricer.ini "$file"
      ;;
  esac
  acl_before=$(acl_of "$file")
  xattrs_before=$(xattrs_of "$file")
  stamp_before=$(stat -L -c '%i %.9Y' "$file" 2>/dev/null)

  IFS=: read -r uid gid groups <<<"$saver"
  if [ "$groups" = "-" ]; then group_option=--clear-groups; else group_option=--groups=$groups; fi
  if [ "$price" = "-" ]; then price_env=(); else price_env=(ZP_TEST_DIALOG_PRICE1="$price"); fi
  env LC_ALL=C "${price_env[@]}" setpriv --reuid="$uid" --regid="$gid" $group_option \
    "$work/bin/zonepricer" edit --settings "$dir" >"$dir.out" 2>&1
  rc=$?

  [ "$rc" = "$want_rc" ] || fail "$name: edit exit status $rc, expected $want_rc: $(cat "$dir.out")"
  if [ "$extra" = dangling ]; then
    expected="$work/created.ini"
    [ -L "$file" ] || fail "$name: the link was replaced by a file"
  elif [ "$rc" = 0 ] && [ "$price" != "-" ]; then
    expected="$work/edited.ini"
  else
    expected="$work/before.ini"
  fi
  cmp -s "$expected" "$file" || fail "$name: bytes differ from $(basename "$expected"): $(cat "$file")"
  owner=$(stat -L -c '%u:%g %a' "$file")
  [ "$owner" = "$want_owner" ] || fail "$name: owner, group and mode $owner, expected $want_owner"
  stamp_after=$(stat -L -c '%i %.9Y' "$file")
  if [ "$extra" != dangling ]; then
    [ "$(acl_of "$file")" = "$acl_before" ] ||
      fail "$name: ACL changed from [$acl_before] to [$(acl_of "$file")]"
    [ "$(xattrs_of "$file")" = "$xattrs_before" ] ||
      fail "$name: extended attributes changed from [$xattrs_before] to [$(xattrs_of "$file")]"
    if [ "$want_inode" = same ]; then
      [ "${stamp_after% *}" = "${stamp_before% *}" ] || fail "$name: the file was replaced"
    else
      [ "${stamp_after% *}" != "${stamp_before% *}" ] || fail "$name: the file was not replaced"
    fi
  fi
  case "$extra" in
    acl)
      acl_of "$file" | grep -qx 'user:1234:rw-' || fail "$name: the named user's entry is gone"
      acl_of "$file" | grep -qx 'group::r--' || fail "$name: the owning group gained access"
      ;;
    defacl)
      acl_of "$file" | grep -q '^user:1234' && fail "$name: the folder's default ACL got in"
      ;;
    xattr)
      [ "$(getfattr -n user.tag --only-values "$file" 2>/dev/null)" = office ] ||
        fail "$name: user.tag is gone"
      ;;
    hardlink)
      cmp -s "$file" "$dir/other.ini" || fail "$name: the other name kept the old text"
      [ "$(stat -c %h "$file")" = 2 ] || fail "$name: the link was split"
      ;;
  esac
  if [ "$price" = "-" ] || [ "$rc" != 0 ]; then
    [ "$stamp_after" = "$stamp_before" ] ||
      fail "$name: the file was touched (inode and mtime $stamp_before, now $stamp_after)"
  fi
  leftovers=$(find "$dir" -name '.ZonePricer.ini.*' | wc -l)
  [ "$leftovers" = 0 ] || fail "$name: $leftovers temporary files left"
done <<<"$rows"

# The temporary file is owner-only until it carries the file's owner and
# group: its creation and every change of its owner, ACL and mode, in order.
if command -v strace >/dev/null; then
  dir="$work/trace"
  mkdir "$dir"
  cp "$work/before.ini" "$dir/ZonePricer.ini"
  chown 4001:4100 "$dir/ZonePricer.ini"
  chmod 644 "$dir/ZonePricer.ini"
  if env LC_ALL=C ZP_TEST_DIALOG_PRICE1=7.25 strace -f -o "$dir.trace" \
    -e trace=openat,fchown,fchown32,fsetxattr,fchmod "$work/bin/zonepricer" edit --settings "$dir" \
    >"$dir.out" 2>&1; then
    calls=$(grep -E 'openat\(.*\.ZonePricer\.ini\.|fchown|fsetxattr|fchmod' "$dir.trace" |
      grep -v ENOENT | sed -E 's/^[0-9]+ +//; s/\(.*(O_CREAT[^,]*), (0[0-7]+)\).*/ \1 \2/; s/\(([0-9]+), /(/; s/\) += .*//' |
      tr '\n' ';')
    expected='openat O_CREAT|O_EXCL|O_CLOEXEC 0600;fchown(4001, 4100;fchmod(0644;'
    [ "$calls" = "$expected" ] || fail "temporary file: calls [$calls], expected [$expected]"
  else
    echo "strace could not trace here, so the temporary file's mode is not checked: $(cat "$dir.out")"
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "all rows passed"
