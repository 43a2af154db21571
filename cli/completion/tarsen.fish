# fish completion for tarsen(1), installed in share/fish/vendor_completions.d.

# Each command's operands in order as its usage names them: "..." repeats the last.
function __tarsen_operands --argument-names command
    switch $command
        case symbols
            echo LIBRARY...
        case libraries
            echo DIRECTORY...
        case find
            echo NAME PATH...
        case diff
            echo OLD NEW
        case check
            echo PATH...
        case info
            echo LIBRARY...
        case need
            echo SOURCE...
        case init
            echo DIRECTORY
    end
end

# True when the command (the first word after tarsen) is one of those given,
# or, given none, before there is a command.
function __tarsen_command_is
    set -l words (commandline -opc)
    if set -q argv[1]
        contains -- "$words[2]" $argv
    else
        not set -q words[2]
    end
end

# The options that take a value.
set -g __tarsen_valued --in

# True when the operand at the cursor is one of the kinds given.
function __tarsen_operand_is
    set -l words (commandline -opc)
    set -q words[2]; or return 1
    set -l kinds (string split ' ' -- (__tarsen_operands $words[2]))
    set -q kinds[1]; or return 1
    # The words after the command that are neither options nor their values
    # count the operands before the cursor.
    set -l index 1
    set -l value 0
    for word in $words[3..-1]
        if test $value = 1
            set value 0
        else if contains -- $word $__tarsen_valued
            set value 1
        else if not string match -q -- '-*' $word
            set index (math $index + 1)
        end
    end
    test $value = 0; or return 1  # at an option's value
    set -l kind $kinds[-1]
    if test $index -le (count $kinds)
        set kind $kinds[$index]
    else if not string match -q -- '*...' $kind
        return 1
    end
    contains -- (string replace -- ... '' $kind) $argv
end

# The files with one of the extensions given (in any letter case), and the
# directories on the way to one.
function __tarsen_files_ending
    set -l token (commandline -ct)
    string match -r -i -- '^[^\t]*(?:\.(?:'(string join '|' $argv)')|/)(?:\t.*)?$' \
        (complete -C "__fish_command_without_completions $token")
end

complete -c tarsen -f
complete -c tarsen -n __tarsen_command_is -a symbols -d 'the code and data symbols of each library'
complete -c tarsen -n __tarsen_command_is -a libraries -d 'the Quick Libraries of each directory'
complete -c tarsen -n __tarsen_command_is -a find -d 'the libraries that hold a symbol'
complete -c tarsen -n __tarsen_command_is -a diff -d 'the names only one of two libraries holds'
complete -c tarsen -n __tarsen_command_is -a check -d 'the problems of each library'
complete -c tarsen -n __tarsen_command_is -a info -d 'what the reader sees in each library'
complete -c tarsen -n __tarsen_command_is -a need -d 'the libraries a BASIC program needs'
complete -c tarsen -n __tarsen_command_is -a init -d 'make a directory ready for the full-screen program'
complete -c tarsen -s h -l help -d 'show the usage, keys, files and exit statuses'
complete -c tarsen -n __tarsen_command_is -l version -d 'show the version'
complete -c tarsen -n '__tarsen_command_is symbols libraries diff' -l all -d 'also the names the listing leaves out'
complete -c tarsen -n '__tarsen_command_is symbols libraries find diff check info need' -l json \
    -d 'one JSON array instead of lines'
complete -c tarsen -n '__tarsen_command_is need' -l in -x -k -a '(__tarsen_files_ending qlb)' \
    -d 'a library or a directory of them to look in'
complete -c tarsen -n '__tarsen_operand_is LIBRARY PATH OLD NEW' -k -a '(__tarsen_files_ending qlb)'
complete -c tarsen -n '__tarsen_operand_is SOURCE' -k -a '(__tarsen_files_ending bas bi)'
complete -c tarsen -n '__tarsen_operand_is DIRECTORY' -a '(__fish_complete_directories)'
