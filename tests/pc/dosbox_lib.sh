# Shared by the DOSBox tests: runs a batch file of a directory mounted as C: in DOSBox
# without a window or sound, with a deadline. DOSBox's own exit status says nothing about
# the batch (it is always 0): batch files write their results into files.
# Usage: run_dosbox DRIVE_DIR BATCH_NAME WORK_DIR [D_DRIVE_DIR]
run_dosbox() {
    local drive=$1 batch=$2 work=$3 mount_d=()
    [ -z "${4:-}" ] || mount_d=(-c "mount d \"$4\"")
    cat > "$work/dosbox.conf" << 'CONF'
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=auto
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
CONF
    # HOME: DOSBox writes a configuration file of its own there on the first run.
    # `call`: without it DOSBox never reaches the `exit` after the batch file.
    HOME=$work SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 \
        dosbox -conf "$work/dosbox.conf" -c "mount c \"$drive\"" "${mount_d[@]}" -c 'c:' -c "call $batch" \
        -c 'exit' > "$work/dosbox.log" 2>&1
}

# Ends the test as skipped (status 77) unless dosbox is installed and every named program
# of the DOS build is there. Usage: need_dos_programs DOS_BUILD_DIR NAME...
need_dos_programs() {
    local dir=$1 program
    shift
    if ! command -v dosbox > /dev/null; then
        echo "dosbox is not installed: skipped"
        exit 77
    fi
    for program in "$@"; do
        if [ ! -f "$dir/$program.EXE" ]; then
            echo "$program.EXE is not built (clang, lld, llvm, g++-multilib): skipped"
            exit 77
        fi
    done
}
