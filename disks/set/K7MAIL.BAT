@echo off
rem Start program of the mail tools: lists what was installed and, given
rem TRIP, sends one message round through the four tools in \K7MAIL\TRIP.
echo Mail tools
echo.
type \K7MAIL\CONTENTS.TXT
echo.
echo Installation directory:
type \K7DIR.DAT
if "%1"=="TRIP" goto trip
if "%1"=="trip" goto trip
echo.
echo To send a message round through the tools, type:  \K7MAIL TRIP
goto end
:trip
cd \K7MAIL\TRIP
if exist OUTBOX.BAG del OUTBOX.BAG
if not exist IN\NUL md IN
echo.
echo PACKSACK ROUNDTRIP ENV.LST OUTBOX.BAG
\K7MAIL\PACKSACK ROUNDTRIP ENV.LST OUTBOX.BAG
if errorlevel 1 goto failed
echo OPENSACK OUTBOX.BAG IN\ENV.TXT
\K7MAIL\OPENSACK OUTBOX.BAG IN\ENV.TXT
if errorlevel 1 goto failed
echo REPLYMEM IN\ENV.TXT IN\REPLY.TXT
\K7MAIL\REPLYMEM IN\ENV.TXT IN\REPLY.TXT
if errorlevel 1 goto failed
type IN\REPLY.TXT
echo BAGSWEEP OUTBOX.BAG
\K7MAIL\BAGSWEEP OUTBOX.BAG
echo.
echo The round trip worked: the reply is in \K7MAIL\TRIP\IN.
cd \
goto end
:failed
echo The round trip stopped with an error.
cd \
:end
