@echo off
rem Start program of the mail tools: lists what was installed and, given
rem TRIP, sends one message round through the four tools in \K7MAIL\TRIP
rem and shows the reply that comes back; it can be sent again and again.
if "%1"=="TRIP" goto trip
if "%1"=="trip" goto trip
echo Mail tools
echo.
type \K7MAIL\CONTENTS.TXT
echo.
echo Installation directory:
type \K7DIR.DAT
echo.
echo To send a message round through the tools, type: \K7MAIL TRIP
echo To read what went where, type: type \K7READ.TXT
goto end
:trip
rem The message goes out from copies in OUT, as the sweep after sending
rem takes the sent files away; the originals stay for the next trip, and
rem each trip starts with OUT and IN empty.
cd \K7MAIL\TRIP
if not exist OUT\NUL md OUT
if not exist IN\NUL md IN
if exist IN\*.* del IN\*.*
if exist OUT\*.* del OUT\*.*
copy ENV.LST OUT >NUL
copy BODY.TXT OUT >NUL
echo A message round through the tools, in \K7MAIL\TRIP:
echo PACKSACK ROUNDTRIP OUT\ENV.LST OUT\OUTBOX.BAG
\K7MAIL\PACKSACK ROUNDTRIP OUT\ENV.LST OUT\OUTBOX.BAG
if errorlevel 1 goto failed
echo OPENSACK OUT\OUTBOX.BAG IN\ENV.TXT
\K7MAIL\OPENSACK OUT\OUTBOX.BAG IN\ENV.TXT
if errorlevel 1 goto failed
echo REPLYMEM IN\ENV.TXT IN\REPLY.TXT
\K7MAIL\REPLYMEM IN\ENV.TXT IN\REPLY.TXT
if errorlevel 1 goto failed
echo BAGSWEEP OUT\OUTBOX.BAG
\K7MAIL\BAGSWEEP OUT\OUTBOX.BAG
echo The reply (IN\REPLY.TXT and the memo IN\BODY.TXT):
type IN\REPLY.TXT
type IN\BODY.TXT
echo.
echo The round trip worked: the reply is in \K7MAIL\TRIP\IN.
cd \
goto end
:failed
echo The round trip stopped with an error.
cd \
:end
