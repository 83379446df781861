# Folders the program's user cannot write, as after a system-wide install. Permissions
# do not stop root: a script running as root runs the program as the unprivileged user
# "nobody" (setpriv, from util-linux) and hands it the folders it may write; any other
# user runs it as itself. Source it after common.sh.

# as_program_user: the words that go before a command, so that $! of `... &` is the
# program itself.
if [ "$(id -u)" -eq 0 ]; then
  as_program_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  give_to_program_user() { chown -R nobody:nogroup "$@"; }
else
  as_program_user=()
  give_to_program_user() { :; }
fi

# The script's own folder must be passable for that user.
chmod 755 "$work"

make_read_only() { # folder...: nobody writes there, root through the user above included
  chmod -R a-w "$@"
}

# Every path under the folders with its size and time: equal before and after when
# nothing was written.
snapshot() { find "$@" -printf '%p %s %T@\n' | sort; }
