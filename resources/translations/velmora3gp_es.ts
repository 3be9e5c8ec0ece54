<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About Velmora 3GP Video Converter</source>
        <translation>Acerca de Velmora 3GP Video Converter</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Home page</source>
        <translation>Página web</translation>
    </message>
    <message>
        <source>Technical support</source>
        <translation>Soporte técnico</translation>
    </message>
    <message>
        <source>Velmora 3GP Video Converter is free software: you can redistribute it</source>
        <translation>Velmora 3GP Video Converter es software libre: puede redistribuirlo</translation>
    </message>
    <message>
        <source>and/or modify it under the terms of the GNU General Public License as</source>
        <translation>y/o modificarlo según los términos de la Licencia Pública General de GNU</translation>
    </message>
    <message>
        <source>published by the Free Software Foundation, either version 2 of the</source>
        <translation>publicada por la Free Software Foundation, ya sea la versión 2 de la</translation>
    </message>
    <message>
        <source>License, or (at your option) any later version. It comes with</source>
        <translation>Licencia o (a su elección) cualquier versión posterior. Se distribuye</translation>
    </message>
    <message>
        <source>ABSOLUTELY NO WARRANTY; see the file LICENSE for details.</source>
        <translation>SIN NINGUNA GARANTÍA; consulte el archivo LICENSE para más detalles.</translation>
    </message>
</context>
<context>
    <name>AdvancedSettingsDialog</name>
    <message>
        <source>Advanced Settings</source>
        <translation>Ajustes avanzados</translation>
    </message>
    <message>
        <source>2 Pass Encode</source>
        <translation>Codificación en 2 pasadas</translation>
    </message>
    <message>
        <source>Video File Number:</source>
        <translation>Número de archivos de vídeo:</translation>
    </message>
    <message>
        <source>Shutdown computer when finished</source>
        <translation>Apagar el equipo al terminar</translation>
    </message>
    <message>
        <source>Size limit:</source>
        <translation>Límite de tamaño:</translation>
    </message>
    <message>
        <source>Every output file fits this size (1 KB = 1000 bytes)</source>
        <translation>Cada archivo de salida cabe en este tamaño (1 KB = 1000 bytes)</translation>
    </message>
    <message>
        <source>No limit</source>
        <translation>Sin límite</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Personalizado</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>DecoderDialog</name>
    <message>
        <source>Information</source>
        <translation>Información</translation>
    </message>
    <message>
        <source>No decoder on this system for this video file.</source>
        <translation>Este sistema no tiene decodificador para este archivo de vídeo.</translation>
    </message>
    <message>
        <source>To solve this problem, install the package that brings more decoders:</source>
        <translation>Para resolverlo, instale el paquete que trae más decodificadores:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>HelpViewer</name>
    <message>
        <source>Velmora 3GP Video Converter Help</source>
        <translation>Ayuda de Velmora 3GP Video Converter</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
</context>
<context>
    <name>LoadingWindow</name>
    <message>
        <source>Loading media files,please wait...</source>
        <translation>Cargando archivos multimedia, espere por favor...</translation>
    </message>
</context>
<context>
    <name>MainDialog</name>
    <message>
        <source>Sound Codec:</source>
        <translation>Códec de sonido:</translation>
    </message>
    <message>
        <source>AMR-NB plays on every 3GPP phone; AMR-WB and AAC-LC sound better on the phones that play them</source>
        <translation>AMR-NB suena en todo teléfono 3GPP; AMR-WB y AAC-LC suenan mejor en los teléfonos que los reproducen</translation>
    </message>
    <message>
        <source>Add Video files</source>
        <translation>Añadir archivos de vídeo</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <source>Move Up</source>
        <translation>Subir</translation>
    </message>
    <message>
        <source>Move Down</source>
        <translation>Bajar</translation>
    </message>
    <message>
        <source>Edit Movie</source>
        <translation>Editar vídeo</translation>
    </message>
    <message>
        <source>Output Folder:</source>
        <translation>Destino:</translation>
    </message>
    <message>
        <source>Select output folder</source>
        <translation>Elegir la carpeta de salida</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Reproducir</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Detener</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Acerca de</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Ayuda</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Inicio</translation>
    </message>
    <message>
        <source>Output Settings</source>
        <translation>Ajustes de salida</translation>
    </message>
    <message>
        <source>Profiles:</source>
        <translation>Perfiles:</translation>
    </message>
    <message>
        <source>Description:</source>
        <translation>Descripción:</translation>
    </message>
    <message>
        <source>Resolution:</source>
        <translation>Resolución:</translation>
    </message>
    <message>
        <source>Width:</source>
        <translation>Ancho:</translation>
    </message>
    <message>
        <source>Height:</source>
        <translation>Alto:</translation>
    </message>
    <message>
        <source>Video Quality:</source>
        <translation>Calidad de vídeo:</translation>
    </message>
    <message>
        <source>Audio Quality:</source>
        <translation>Calidad de audio:</translation>
    </message>
    <message>
        <source>Framerate:</source>
        <translation>Fotogramas/s:</translation>
    </message>
    <message>
        <source>Channels:</source>
        <translation>Canales:</translation>
    </message>
    <message>
        <source>1 Channels, Mono</source>
        <translation>1 canal, mono</translation>
    </message>
    <message>
        <source>Add Letterbox to Keep Aspect</source>
        <translation>Mantener aspecto (bandas)</translation>
    </message>
    <message>
        <source>Audio Resample Frequence:</source>
        <translation>Frecuencia de muestreo:</translation>
    </message>
    <message>
        <source>Video Codec:</source>
        <translation>Códec:</translation>
    </message>
    <message>
        <source>Output File Type:</source>
        <translation>Tipo de archivo:</translation>
    </message>
    <message>
        <source>Advanced Settings</source>
        <translation>Ajustes avanzados</translation>
    </message>
    <message>
        <source>Aspect Ratio:</source>
        <translation>Relación de aspecto:</translation>
    </message>
    <message>
        <source>Volume:</source>
        <translation>Volumen:</translation>
    </message>
    <message>
        <source>The computer will be switched off when the run ends.</source>
        <translation>El equipo se apagará cuando termine la conversión.</translation>
    </message>
    <message>
        <source>Start now</source>
        <translation>Empezar</translation>
    </message>
    <message>
        <source>Subtitles:</source>
        <translation>Subtítulos:</translation>
    </message>
    <message>
        <source>Text drawn into the pictures: a phone shows no subtitle track</source>
        <translation>Texto dibujado en la imagen: un teléfono no muestra pistas de subtítulos</translation>
    </message>
    <message>
        <source>Phone loudness</source>
        <translation>Volumen para móvil</translation>
    </message>
    <message>
        <source>Measures the sound and sets it loud and clear for a phone&apos;s speaker; the volume still applies on top</source>
        <translation>Mide el sonido y lo ajusta alto y claro para el altavoz de un teléfono; el volumen se aplica además</translation>
    </message>
</context>
<context>
    <name>MovieEditorDialog</name>
    <message>
        <source>Movie Editor</source>
        <translation>Editor de vídeo</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>Mín.</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Inicio</translation>
    </message>
    <message>
        <source>End</source>
        <translation>Fin</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>Máx.</translation>
    </message>
    <message>
        <source>Length:   00:00:00</source>
        <translation>Duración:   00:00:00</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>PowerOffCountdown</name>
    <message>
        <source>Switching off</source>
        <translation>Apagado</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>ProgressWindow</name>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Stop all</source>
        <translation>Detener todo</translation>
    </message>
</context>
<context>
    <name>FileProgressRow</name>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>velmora::AdvancedSettingsDialog</name>
    <message>
        <source>Please enter an integer.</source>
        <translation>Escriba un número entero.</translation>
    </message>
    <message>
        <source>Please enter an integer between 0 and %1.</source>
        <translation>Escriba un número entero entre 0 y %1.</translation>
    </message>
    <message>
        <source>Please enter a size limit between 1 and %1 KB.</source>
        <translation>Escriba un límite de tamaño entre 1 y %1 KB.</translation>
    </message>
</context>
<context>
    <name>velmora::BatchRun</name>
    <message>
        <source>The folder could not be opened: nothing on this desktop opens folders. The files are in %1</source>
        <translation>No se pudo abrir la carpeta: nada en este escritorio abre carpetas. Los archivos están en %1</translation>
    </message>
    <message>
        <source>The computer was not switched off: %1.</source>
        <translation>El ordenador no se ha apagado: %1.</translation>
    </message>
    <message>
        <source>1 file converted</source>
        <translation>1 archivo convertido</translation>
    </message>
    <message>
        <source>%1 files converted</source>
        <translation>%1 archivos convertidos</translation>
    </message>
    <message>
        <source>No file could be converted</source>
        <translation>No se pudo convertir ningún archivo</translation>
    </message>
    <message>
        <source>%1 of %2 files could not be converted</source>
        <translation>No se pudieron convertir %1 de %2 archivos</translation>
    </message>
    <message>
        <source>Please select a temp folder!</source>
        <translation>¡Elija una carpeta de salida!</translation>
    </message>
    <message>
        <source>%1 is not a valid folder!</source>
        <translation>¡%1 no es una carpeta válida!</translation>
    </message>
    <message>
        <source>its output file exists; skipped as you asked</source>
        <translation>su archivo de salida ya existe; omitido como pidió</translation>
    </message>
    <message>
        <source>too long for %1 even at the smallest size, frame rate and sound; the smallest limit it could meet is %2</source>
        <translation>demasiado largo para %1 incluso con el tamaño, los fotogramas por segundo y el sonido más pequeños; el límite más pequeño que podría cumplir es %2</translation>
    </message>
    <message>
        <source>Converting %1</source>
        <translation>Convirtiendo %1</translation>
    </message>
    <message>
        <source>Converting %1 files</source>
        <translation>Convirtiendo %1 archivos</translation>
    </message>
    <message>
        <source>not started: you stopped the run</source>
        <translation>no iniciado: usted detuvo la conversión</translation>
    </message>
    <message>
        <source>; %1 not started</source>
        <translation>; %1 no iniciados</translation>
    </message>
    <message>
        <source>stopped by you before anything was converted</source>
        <translation>detenido por usted antes de convertir nada</translation>
    </message>
    <message>
        <source>still over %1 after %2 tries at lower rates; no file kept</source>
        <translation>sigue por encima de %1 tras %2 intentos con tasas menores; no se guarda ningún archivo</translation>
    </message>
    <message>
        <source>ended at %1 of %2: the source looks damaged</source>
        <translation>terminó en %1 de %2: el archivo de origen parece dañado</translation>
    </message>
    <message>
        <source>Mission accomplished!</source>
        <translation>¡Misión cumplida!</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Abrir carpeta</translation>
    </message>
    <message>
        <source>This output file exists already:

</source>
        <translation>Este archivo de salida ya existe:

</translation>
    </message>
    <message>
        <source>These %1 output files exist already:

</source>
        <translation>Estos %1 archivos de salida ya existen:

</translation>
    </message>
    <message>
        <source>... and %1 more
</source>
        <translation>... y %1 más
</translation>
    </message>
    <message>
        <source>
Replace them, keep both (the new files get a numbered name), or skip those files?</source>
        <translation>
¿Reemplazarlos, conservar ambos (los nuevos reciben un nombre numerado) u omitir esos archivos?</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Reemplazar</translation>
    </message>
    <message>
        <source>Keep both</source>
        <translation>Conservar ambos</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Omitir</translation>
    </message>
    <message>
        <source>stopped by you; %1 holds only the part converted</source>
        <translation>detenido por usted; %1 contiene solo la parte convertida</translation>
    </message>
    <message>
        <source>stopped by you; the earlier %1 is kept, the part converted is in %2</source>
        <translation>detenido por usted; se conserva el %1 anterior y la parte convertida está en %2</translation>
    </message>
    <message>
        <source>No file could be converted:
</source>
        <translation>No se pudo convertir ningún archivo:
</translation>
    </message>
    <message>
        <source>%1 of %2 files could not be converted:
</source>
        <translation>No se pudieron convertir %1 de %2 archivos:
</translation>
    </message>
    <message>
        <source>%1 of %2 files converted</source>
        <translation>%1 de %2 archivos convertidos</translation>
    </message>
    <message>
        <source>; %1 ended early</source>
        <translation>; %1 terminaron antes de tiempo</translation>
    </message>
    <message>
        <source>; %1 stopped by you</source>
        <translation>; %1 detenidos por usted</translation>
    </message>
    <message>
        <source>; %1 skipped</source>
        <translation>; %1 omitidos</translation>
    </message>
    <message>
        <source>, %1 could not be converted</source>
        <translation>, %1 no se pudieron convertir</translation>
    </message>
    <message>
        <source> (its output file would overwrite a source file)</source>
        <translation> (su archivo de salida sobrescribiría un archivo de origen)</translation>
    </message>
    <message>
        <source> (another file of this run has the same output file)</source>
        <translation> (otro archivo de esta conversión tiene el mismo archivo de salida)</translation>
    </message>
    <message>
        <source>Subtitles not drawn: %1</source>
        <translation>Subtítulos no dibujados: %1</translation>
    </message>
</context>
<context>
    <name>velmora::CLinkLabel</name>
    <message>
        <source>Unable to open hyperlink:

</source>
        <translation>No se puede abrir el enlace:

</translation>
    </message>
    <message>
        <source>The operating system is out
of memory or resources.</source>
        <translation>El sistema operativo se ha quedado
sin memoria o recursos.</translation>
    </message>
    <message>
        <source>The specified file was not found.</source>
        <translation>No se encontró el archivo indicado.</translation>
    </message>
    <message>
        <source>The specified path was not found.</source>
        <translation>No se encontró la ruta indicada.</translation>
    </message>
    <message>
        <source>The operating system denied
access to the specified file.</source>
        <translation>El sistema operativo denegó
el acceso al archivo indicado.</translation>
    </message>
    <message>
        <source>There was not enough memory to complete the operation.</source>
        <translation>No había memoria suficiente para completar la operación.</translation>
    </message>
    <message>
        <source>The .EXE file is invalid
(non-Win32 .EXE or error in .EXE image).</source>
        <translation>El archivo .EXE no es válido
(no es un .EXE Win32 o la imagen .EXE tiene un error).</translation>
    </message>
    <message>
        <source>A sharing violation occurred. </source>
        <translation>Se produjo una infracción de uso compartido. </translation>
    </message>
    <message>
        <source>The filename association is
incomplete or invalid.</source>
        <translation>La asociación del nombre de archivo
está incompleta o no es válida.</translation>
    </message>
    <message>
        <source>The DDE transaction could not
be completed because the request timed out.</source>
        <translation>La transacción DDE no se pudo
completar porque la solicitud superó el tiempo de espera.</translation>
    </message>
    <message>
        <source>The DDE transaction failed.</source>
        <translation>La transacción DDE falló.</translation>
    </message>
    <message>
        <source>The DDE transaction could not
be completed because other DDE transactions
were being processed.</source>
        <translation>La transacción DDE no se pudo
completar porque se estaban procesando
otras transacciones DDE.</translation>
    </message>
    <message>
        <source>There is no application associated
with the given filename extension.</source>
        <translation>No hay ninguna aplicación asociada
a la extensión de archivo indicada.</translation>
    </message>
    <message>
        <source>The specified dynamic-link library was not found.</source>
        <translation>No se encontró la biblioteca dinámica indicada.</translation>
    </message>
    <message>
        <source>Unknown Error (%1) occurred.</source>
        <translation>Se produjo un error desconocido (%1).</translation>
    </message>
</context>
<context>
    <name>velmora::DecoderDialog</name>
    <message>
        <source>No decoder on this system for:
%1</source>
        <translation>Este sistema no tiene decodificador para:
%1</translation>
    </message>
</context>
<context>
    <name>velmora::DesktopNotifier</name>
    <message>
        <source>Open Folder</source>
        <translation>Abrir carpeta</translation>
    </message>
</context>
<context>
    <name>velmora::LinkFile</name>
    <message>
        <source>Could not find file %1!</source>
        <translation>¡No se encontró el archivo %1!</translation>
    </message>
    <message>
        <source>File %1 is incorrect!</source>
        <translation>¡El archivo %1 no es correcto!</translation>
    </message>
</context>
<context>
    <name>velmora::LoadingWindow</name>
    <message>
        <source>Loading media files,please wait...</source>
        <translation>Cargando archivos multimedia, espere por favor...</translation>
    </message>
</context>
<context>
    <name>velmora::MainDialog</name>
    <message>
        <source>Add Video files</source>
        <translation>Añadir archivos de vídeo</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <source>Move Up</source>
        <translation>Subir</translation>
    </message>
    <message>
        <source>Move Down</source>
        <translation>Bajar</translation>
    </message>
    <message>
        <source>Edit Movie</source>
        <translation>Editar vídeo</translation>
    </message>
    <message>
        <source>Select output folder</source>
        <translation>Elegir la carpeta de salida</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Acerca de</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Ayuda</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Inicio</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Reproducir</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Detener</translation>
    </message>
    <message>
        <source>Start now</source>
        <translation>Empezar</translation>
    </message>
    <message>
        <source>The help pages are missing:

%1</source>
        <translation>Faltan las páginas de ayuda:

%1</translation>
    </message>
    <message>
        <source>Unable to open the home page %1: no program on this desktop opens web pages.</source>
        <translation>No se puede abrir la página web %1: ningún programa de este escritorio abre páginas web.</translation>
    </message>
</context>
<context>
    <name>velmora::MediaProbing</name>
    <message>
        <source>a named pipe, not a file</source>
        <translation>una tubería con nombre, no un archivo</translation>
    </message>
    <message>
        <source>a socket, not a file</source>
        <translation>un socket, no un archivo</translation>
    </message>
    <message>
        <source>a device, not a file</source>
        <translation>un dispositivo, no un archivo</translation>
    </message>
    <message>
        <source>unknown codec &apos;%1&apos;</source>
        <translation>códec desconocido &apos;%1&apos;</translation>
    </message>
    <message>
        <source>unknown codec 0x%1</source>
        <translation>códec desconocido 0x%1</translation>
    </message>
    <message>
        <source>video</source>
        <translation>vídeo</translation>
    </message>
    <message>
        <source>audio</source>
        <translation>audio</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>el archivo no existe</translation>
    </message>
    <message>
        <source>a folder, not a file</source>
        <translation>es una carpeta, no un archivo</translation>
    </message>
    <message>
        <source>cannot be read (no permission)</source>
        <translation>no se puede leer (sin permiso)</translation>
    </message>
    <message>
        <source>not a video or sound file</source>
        <translation>no es un archivo de vídeo ni de sonido</translation>
    </message>
    <message>
        <source>holds no video or sound this program can play</source>
        <translation>no contiene vídeo ni sonido que este programa pueda reproducir</translation>
    </message>
    <message>
        <source>no decoder for %1</source>
        <translation>no hay decodificador para %1</translation>
    </message>
    <message>
        <source>This file cannot be added:

</source>
        <translation>No se puede añadir este archivo:

</translation>
    </message>
    <message>
        <source>These files cannot be added:

</source>
        <translation>No se pueden añadir estos archivos:

</translation>
    </message>
</context>
<context>
    <name>velmora::MovieEditorDialog</name>
    <message>
        <source>Length:  %1</source>
        <translation>Duración:  %1</translation>
    </message>
    <message>
        <source>It&apos;s not seekable</source>
        <translation>No se puede buscar en este archivo</translation>
    </message>
    <message>
        <source>Can&apos;t play this file. Please install appropriate decoder.</source>
        <translation>No se puede reproducir este archivo. Instale el decodificador adecuado.</translation>
    </message>
    <message>
        <source>This is an audio-only or MIDI file!</source>
        <translation>¡Es un archivo solo de audio o MIDI!</translation>
    </message>
    <message>
        <source>Error time!</source>
        <translation>¡Tiempo no válido!</translation>
    </message>
    <message>
        <source>Start time = End time!</source>
        <translation>¡El inicio es igual al final!</translation>
    </message>
    <message>
        <source>Start time &gt; End time!</source>
        <translation>¡El inicio es posterior al final!</translation>
    </message>
</context>
<context>
    <name>velmora::OutputFolder</name>
    <message>
        <source>The output folder does not have enough free space %1Mb,
Do you want to continue?</source>
        <translation>La carpeta de salida no tiene suficiente espacio libre (%1 MB).
¿Desea continuar?</translation>
    </message>
</context>
<context>
    <name>velmora::OutputPanel</name>
    <message>
        <source>Save to the current profiles</source>
        <translation>Guardar en el perfil actual</translation>
    </message>
    <message>
        <source>Add as a new profiles</source>
        <translation>Añadir como perfil nuevo</translation>
    </message>
    <message>
        <source>Delete the current profiles</source>
        <translation>Eliminar el perfil actual</translation>
    </message>
    <message>
        <source>Reload profiles</source>
        <translation>Volver a cargar los perfiles</translation>
    </message>
    <message>
        <source>the profiles that come with the program are used</source>
        <translation>se usan los perfiles que vienen con el programa</translation>
    </message>
    <message>
        <source>the default settings are used</source>
        <translation>se usan los ajustes predeterminados</translation>
    </message>
    <message>
        <source>Select output folder</source>
        <translation>Elegir la carpeta de salida</translation>
    </message>
    <message>
        <source>Could not write the profiles file %1!</source>
        <translation>¡No se pudo escribir el archivo de perfiles %1!</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>No</translation>
    </message>
    <message>
        <source>First subtitle stream</source>
        <translation>Primera pista de subtítulos</translation>
    </message>
    <message>
        <source>File beside the video</source>
        <translation>Archivo junto al vídeo</translation>
    </message>
</context>
<context>
    <name>velmora::SoundChoice</name>
    <message>
        <source>2 Channels, Stereo</source>
        <translation>2 canales, estéreo</translation>
    </message>
</context>
<context>
    <name>velmora::PhoneReach</name>
    <message>
        <source>H.264 Baseline level %1: plays on every phone that plays H.264</source>
        <translation>H.264 Baseline nivel %1: funciona en todos los teléfonos que reproducen H.264</translation>
    </message>
    <message>
        <source>H.264 Baseline level %1: plays on most phones sold since about 2007</source>
        <translation>H.264 Baseline nivel %1: funciona en la mayoría de los teléfonos vendidos desde 2007</translation>
    </message>
    <message>
        <source>H.264 Baseline level %1: plays on smartphones and 4G feature phones</source>
        <translation>H.264 Baseline nivel %1: funciona en teléfonos inteligentes y teléfonos básicos 4G</translation>
    </message>
    <message>
        <source>%1; the sound, %2, %3</source>
        <translation>%1; el sonido, %2, %3</translation>
    </message>
    <message>
        <source>plays on every 3GPP phone</source>
        <translation>funciona en todos los teléfonos 3GPP</translation>
    </message>
    <message>
        <source>plays on most phones sold since about 2007</source>
        <translation>funciona en la mayoría de los teléfonos vendidos desde 2007</translation>
    </message>
    <message>
        <source>plays on most phones sold since about 2005 and on every smartphone</source>
        <translation>funciona en la mayoría de los teléfonos vendidos desde 2005 y en todos los teléfonos inteligentes</translation>
    </message>
    <message>
        <source>Beyond every phone level: only computers play it</source>
        <translation>Supera todos los niveles de teléfono: solo lo reproducen los ordenadores</translation>
    </message>
    <message>
        <source>H.263 version 2, level %1: only phones that list it; MPEG-4 plays on more</source>
        <translation>H.263 versión 2, nivel %1: solo los teléfonos que lo indican; MPEG-4 funciona en más</translation>
    </message>
    <message>
        <source>H.263 level 10: plays on every 3GPP phone</source>
        <translation>H.263 nivel 10: funciona en todos los teléfonos 3GPP</translation>
    </message>
    <message>
        <source>H.263 level 45: plays on most 3GPP phones</source>
        <translation>H.263 nivel 45: funciona en la mayoría de los teléfonos 3GPP</translation>
    </message>
    <message>
        <source>H.263 level %1: only phones that list it</source>
        <translation>H.263 nivel %1: solo los teléfonos que lo indican</translation>
    </message>
    <message>
        <source>MPEG-4 level %1: plays on every phone that plays MPEG-4</source>
        <translation>MPEG-4 nivel %1: funciona en todos los teléfonos que reproducen MPEG-4</translation>
    </message>
    <message>
        <source>MPEG-4 level 1: plays on most phones that play MPEG-4</source>
        <translation>MPEG-4 nivel 1: funciona en la mayoría de los teléfonos que reproducen MPEG-4</translation>
    </message>
    <message>
        <source>MPEG-4 level %1: only phones that list it</source>
        <translation>MPEG-4 nivel %1: solo los teléfonos que lo indican</translation>
    </message>
</context>
<context>
    <name>velmora::PowerOffCountdown</name>
    <message>
        <source>The run has ended. The computer will be switched off in %1 s.</source>
        <translation>La conversión ha terminado. El equipo se apagará dentro de %1 s.</translation>
    </message>
</context>
<context>
    <name>velmora::PreviewPlayer</name>
    <message>
        <source>Stop</source>
        <translation>Detener</translation>
    </message>
    <message>
        <source>Can&apos;t play this file. Please install appropriate decoder.</source>
        <translation>No se puede reproducir este archivo. Instale el decodificador adecuado.</translation>
    </message>
    <message>
        <source>Can&apos;t be seeked!</source>
        <translation>¡No se puede buscar!</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Reproducir</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pausa</translation>
    </message>
</context>
<context>
    <name>velmora::ProgressText</name>
    <message>
        <source>Elapsed Time:%1;</source>
        <translation>Tiempo transcurrido:%1;</translation>
    </message>
    <message>
        <source>Total time:%1; Elapsed Time:%2; Finished %3%;</source>
        <translation>Tiempo total:%1; Tiempo transcurrido:%2; Completado %3%;</translation>
    </message>
    <message>
        <source>File %1 of %2 — about %3 left for all</source>
        <translation>Archivo %1 de %2 — quedan unos %3 para todos</translation>
    </message>
</context>
<context>
    <name>velmora::Prompts</name>
    <message>
        <source>No decoder on this system for:

%1

The package libavcodec-extra brings more decoders.</source>
        <translation>Este sistema no tiene decodificador para:

%1

El paquete libavcodec-extra trae más decodificadores.</translation>
    </message>
</context>
<context>
    <name>velmora::RowText</name>
    <message>
        <source>Stretched: shown %1:1, made %2 x %3 (%4 times as wide); tick &quot;Add Letterbox to Keep Aspect&quot; to keep its shape</source>
        <translation>Estirado: se ve %1:1, sale %2 x %3 (%4 veces más ancho); marque «Mantener aspecto (bandas)» para conservar su forma</translation>
    </message>
    <message>
        <source>All Supported Video Media Format</source>
        <translation>Todos los formatos de vídeo admitidos</translation>
    </message>
    <message>
        <source>Real Player Fomat(*.rm;*.rmvb)</source>
        <translation>Formato Real Player (*.rm;*.rmvb)</translation>
    </message>
    <message>
        <source>VCD Format (*.dat)</source>
        <translation>Formato VCD (*.dat)</translation>
    </message>
    <message>
        <source>Quick Time Format (*.mov)</source>
        <translation>Formato QuickTime (*.mov)</translation>
    </message>
    <message>
        <source>Phone and camera video (*.mp4; *.m4v; *.3gp; *.3g2; *.mkv; *.webm; *.mts; *.m2ts; *.ts; *.vob; *.flv; *.ogv)</source>
        <translation>Vídeo de teléfonos y cámaras (*.mp4; *.m4v; *.3gp; *.3g2; *.mkv; *.webm; *.mts; *.m2ts; *.ts; *.vob; *.flv; *.ogv)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Todos los archivos (*)</translation>
    </message>
    <message>
        <source>Dimension:%1 x %2   File size:%3M   Duration:%4<byte value="xd"/>
Frame rate:%5   Frames:%6<byte value="xd"/>
Start time:%7 &lt;-&gt; End time:%8<byte value="xd"/>
</source>
        <translation>Dimensiones:%1 x %2   Tamaño:%3M   Duración:%4<byte value="xd"/>
Fotogramas/s:%5   Fotogramas:%6<byte value="xd"/>
Inicio:%7 &lt;-&gt; Fin:%8<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>Output filesize: %1M</source>
        <translation>Tamaño de salida: %1M</translation>
    </message>
    <message>
        <source>Output filesize: %1   %2</source>
        <translation>Tamaño de salida: %1   %2</translation>
    </message>
    <message>
        <source>Output filesize: %1   Cannot fit %1: needs %2</source>
        <translation>Tamaño de salida: %1   No cabe en %1: necesita %2</translation>
    </message>
    <message>
        <source>Loudness: silent or nearly, left as it is</source>
        <translation>Sonoridad: silencio o casi, se deja como está</translation>
    </message>
    <message>
        <source>Loudness: %1 LUFS, true peak %2 dBTP, set with %3 dB</source>
        <translation>Sonoridad: %1 LUFS, pico real %2 dBTP, ajustada con %3 dB</translation>
    </message>
</context>
<context>
    <name>velmora::ShippedProfiles</name>
    <message>
        <source>Every phone: 128 x 96, 25 fps, 118 kbps</source>
        <translation>Todos los teléfonos: 128 x 96, 25 fps, 118 kbps</translation>
    </message>
    <message>
        <source>Older phones: QCIF 176 x 144, 15 fps, 96 kbps (H.263)</source>
        <translation>Teléfonos antiguos: QCIF 176 x 144, 15 fps, 96 kbps (H.263)</translation>
    </message>
    <message>
        <source>Most phones: QCIF 176 x 144, 25 fps, 128 kbps</source>
        <translation>La mayoría de los teléfonos: QCIF 176 x 144, 25 fps, 128 kbps</translation>
    </message>
    <message>
        <source>Picture messages (MMS): 128 x 96, 15 fps, 48 kbps</source>
        <translation>Mensajes multimedia (MMS): 128 x 96, 15 fps, 48 kbps</translation>
    </message>
    <message>
        <source>Large screens: CIF 352 x 288, 25 fps, 384 kbps (Mpeg4 recommended)</source>
        <translation>Pantallas grandes: CIF 352 x 288, 25 fps, 384 kbps (se recomienda Mpeg4)</translation>
    </message>
    <message>
        <source>Smartphones: QVGA 320 x 240, 25 fps, 320 kbps</source>
        <translation>Teléfonos inteligentes: QVGA 320 x 240, 25 fps, 320 kbps</translation>
    </message>
    <message>
        <source>Video calls and streaming: QCIF 176 x 144, 15 fps, 64 kbps</source>
        <translation>Videollamadas y streaming: QCIF 176 x 144, 15 fps, 64 kbps</translation>
    </message>
    <message>
        <source>4G feature phones: QVGA 320 x 240, 15 fps, H.264 256 kbps, AAC 32 kbps</source>
        <translation>Teléfonos básicos 4G: QVGA 320 x 240, 15 fps, H.264 256 kbps, AAC 32 kbps</translation>
    </message>
    <message>
        <source>Music on phones since 2007: QCIF 176 x 144, 15 fps, H.264 128 kbps, AAC stereo 48 kbps</source>
        <translation>Música en teléfonos desde 2007: QCIF 176 x 144, 15 fps, H.264 128 kbps, AAC estéreo 48 kbps</translation>
    </message>
</context>
<context>
    <name>velmora::SleepInhibit</name>
    <message>
        <source>Converting video files</source>
        <translation>Convirtiendo archivos de vídeo</translation>
    </message>
</context>
<context>
    <name>velmora::SourceList</name>
    <message>
        <source>Add video files with the Add button on the right, or drop them here.</source>
        <translation>Añada archivos de vídeo con el botón Añadir de la derecha, o suéltelos aquí.</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Abrir</translation>
    </message>
</context>
<context>
    <name>velmora::StartupCheck</name>
    <message>
        <source>The installed FFmpeg libraries have no encoder for:

%1

Files cannot be converted with these settings until the Debian package &quot;%2&quot; is installed (for example: sudo apt install %2).</source>
        <translation>Las bibliotecas FFmpeg instaladas no tienen codificador para:

%1

No se pueden convertir archivos con estos ajustes hasta que se instale el paquete de Debian &quot;%2&quot; (por ejemplo: sudo apt install %2).</translation>
    </message>
</context>
<context>
    <name>velmora::SubtitlePick</name>
    <message>
        <source>its subtitles are pictures (%1), only text subtitles can be drawn</source>
        <translation>sus subtítulos son imágenes (%1); solo se pueden dibujar subtítulos de texto</translation>
    </message>
    <message>
        <source>it has no subtitle stream</source>
        <translation>no tiene pista de subtítulos</translation>
    </message>
    <message>
        <source>no subtitle file of its name is beside it</source>
        <translation>no hay junto a él un archivo de subtítulos con su nombre</translation>
    </message>
    <message>
        <source>it has no subtitles in %1</source>
        <translation>no tiene subtítulos en %1</translation>
    </message>
    <message>
        <source>beside it: %1</source>
        <translation>junto a él: %1</translation>
    </message>
    <message>
        <source>None drawn: %1</source>
        <translation>Ninguno dibujado: %1</translation>
    </message>
    <message>
        <source>Drawn: %1</source>
        <translation>Dibujados: %1</translation>
    </message>
    <message>
        <source>Subtitles: %1</source>
        <translation>Subtítulos: %1</translation>
    </message>
</context>
<context>
    <name>velmora::UnreadableFile</name>
    <message>
        <source>%1 could not be read as a settings file. It was kept as %2, and %3.</source>
        <translation>No se pudo leer %1 como archivo de ajustes. Se ha guardado como %2, y %3.</translation>
    </message>
</context>
<context>
    <name>velmora::PowerOff</name>
    <message>
        <source>there is no system bus to ask</source>
        <translation>no hay bus del sistema al que preguntar</translation>
    </message>
    <message>
        <source>no login manager answers on the system bus</source>
        <translation>ningún gestor de sesiones responde en el bus del sistema</translation>
    </message>
</context>
</TS>
