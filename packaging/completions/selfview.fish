# fish completion for selfview: its commands, their options and the values those take.
set -l commands make text info shot tour html site help

complete -c selfview -f
complete -c selfview -n "not __fish_seen_subcommand_from $commands" -F
complete -c selfview -n "not __fish_seen_subcommand_from $commands" -a make -d 'make an image from a text file'
complete -c selfview -n "not __fish_seen_subcommand_from $commands" -a text -d 'write the stored text of an image'
complete -c selfview -n "not __fish_seen_subcommand_from $commands" -a info -d 'check an image and describe it'
complete -c selfview -n "not __fish_seen_subcommand_from $commands" -a shot -d 'the screen after a key script'
complete -c selfview -n "not __fish_seen_subcommand_from $commands" -a tour -d 'an animated GIF of a key script'
complete -c selfview -n "not __fish_seen_subcommand_from $commands" -a html -d 'the document as a web page that is the viewer'
complete -c selfview -n "not __fish_seen_subcommand_from $commands" -a site -d 'a folder of document images as one web site'
complete -c selfview -n "not __fish_seen_subcommand_from $commands" -a help -d 'the options of the program or of a command'
complete -c selfview -s h -l help -d 'show the options and exit'
complete -c selfview -n "not __fish_seen_subcommand_from $commands" -l version -d 'show the version and where the documents are'
complete -c selfview -n "not __fish_seen_subcommand_from $commands" -l no-center -d 'keep the screen at the top left of a larger terminal'
complete -c selfview -n "not __fish_seen_subcommand_from $commands" -l input -x -a 'markup plain ansi' -d 'what a text viewed is'

complete -c selfview -n "__fish_seen_subcommand_from $commands" -F
complete -c selfview -n "__fish_seen_subcommand_from make text shot tour html" -s o -l output -r -F -d 'the file to write'

complete -c selfview -n "__fish_seen_subcommand_from make" -l title -x -d 'the phrase on the title row'
complete -c selfview -n "__fish_seen_subcommand_from make" -l encoding -x -a 'utf8 cp437 latin1 cp1252 koi8-r cp866 shift_jis' -d 'how the text is written'
complete -c selfview -n "__fish_seen_subcommand_from make" -l tabs -x -d 'tab stops every N columns, 0 keeps tabs'
complete -c selfview -n "__fish_seen_subcommand_from make" -l input -x -a 'markup plain ansi' -d 'what the text is'
complete -c selfview -n "__fish_seen_subcommand_from make" -l substitute -d 'characters outside code page 437 by their nearest forms'
complete -c selfview -n "__fish_seen_subcommand_from make" -l columns -x -d 'the width of an ANSI text'
complete -c selfview -n "__fish_seen_subcommand_from make" -l form-feed -x -a 'blank rule' -d 'a form feed in plain text as'
complete -c selfview -n "__fish_seen_subcommand_from make" -l wrap -x -d 'fold plain lines longer than N cells'
complete -c selfview -n "__fish_seen_subcommand_from make" -l ice -d 'bright ANSI backgrounds on their dark forms, no blinking'
complete -c selfview -n "__fish_seen_subcommand_from make" -l split -d 'as many images as the text needs'

complete -c selfview -n "__fish_seen_subcommand_from text" -l format -x -a 'stored source plain ansi' -d 'what to write'

complete -c selfview -n "__fish_seen_subcommand_from shot" -l keys -x -d 'the key script'
complete -c selfview -n "__fish_seen_subcommand_from shot" -l format -x -a 'txt ansi html raw png' -d 'how to write the screen'
complete -c selfview -n "__fish_seen_subcommand_from shot tour" -l font-width -x -a '8 9' -d 'dots across a character cell'
complete -c selfview -n "__fish_seen_subcommand_from shot tour" -l scale -x -d 'pixels for each dot'

complete -c selfview -n "__fish_seen_subcommand_from tour" -l keys -x -d 'the key script'
complete -c selfview -n "__fish_seen_subcommand_from tour" -l delay -x -d 'milliseconds each frame shows'
complete -c selfview -n "__fish_seen_subcommand_from tour" -l end-delay -x -d 'milliseconds the last frame shows'
complete -c selfview -n "__fish_seen_subcommand_from tour" -l loop -d 'play it again and again'

complete -c selfview -n "__fish_seen_subcommand_from html" -l static -d 'the whole text as one page, without script'

complete -c selfview -n "__fish_seen_subcommand_from site" -s o -l output -x -a '(__fish_complete_directories)' -d 'the folder to write the site into'
complete -c selfview -n "__fish_seen_subcommand_from site" -l force -d 'write into a folder that is not a site made by selfview site'
complete -c selfview -n "__fish_seen_subcommand_from site" -l texts -d 'take plain, markup and ANSI texts too'
complete -c selfview -n "__fish_seen_subcommand_from site" -s j -l jobs -x -d 'documents made at once'
