// Puts a failure the program reported into words a user can act on: one
// Italian sentence of what to do, above the program's own text, which stays
// as the detail. The reply does not name the step that failed; the page
// knows which steps were asked for, and the program's steps report in
// recognisable ways (the PDF library names the upload, the file system the
// path it could not write).

const GUIDANCE = [
  [/resolve host|resolve host name/i, "Il nome del server SMTP non esiste: controlla come è scritto nelle impostazioni e-mail."],
  [/timed? ?out|timeout/i, "Il server SMTP non ha risposto in tempo: controlla la porta (587 per STARTTLS, 465 per TLS) e la connessione a Internet."],
  [/connect to server|failed to connect|connection refused|connessione al server SMTP si è interrotta/i, "Il server SMTP non risponde: controlla il nome del server e la porta nelle impostazioni e-mail."],
  [/login denied|\b535\b|authentication/i, "Il server SMTP ha rifiutato l'accesso: controlla utente e password nelle impostazioni e-mail."],
  [/RCPT|recipient|\b55[0-3]\b/i, "Il server SMTP ha rifiutato un destinatario: controlla gli indirizzi."],
  [/certificate|SSL|TLS/i, "La connessione cifrata con il server SMTP non è riuscita: controlla il nome del server e la porta."],
];

const FOLDER_NOT_WRITABLE = /permission denied|read-only|accesso negato|access is denied|sola lettura/i;

// The sentence for a failure of the SMTP account, or null for a text that
// needs none.
export function mailGuidance(message) {
  const match = GUIDANCE.find(([pattern]) => pattern.test(message));
  return match ? match[1] : null;
}

// Which step of a protect request failed: "pdf", "save" or "mail".
function failedStep(message, options) {
  if (/^upload\b/.test(message) || (!options.saveLocal && !options.sendEmail)) {
    return "pdf";
  }
  if (options.saveLocal && (!options.sendEmail || message.includes(options.destFolder))) {
    return "save";
  }
  return "mail";
}

function saveSentence(message) {
  if (FOLDER_NOT_WRITABLE.test(message)) {
    return "Non è possibile scrivere nella cartella di destinazione: scegline un'altra o controlla i permessi.";
  }
  return "Controlla la cartella di destinazione e riprova.";
}

// For a failed protect request: { step, headline, detail }. `step` is null
// when the program refused the request before doing anything (its message
// is then plain enough to stand alone) or could not be asked at all.
export function explainProtectFailure(result, options) {
  if (!result.fromProgram || result.httpStatus !== 500) {
    return { step: null, headline: result.message, detail: "" };
  }
  const step = failedStep(result.message, options);
  const detail = result.message || "(nessun dettaglio)";
  if (step === "pdf") {
    return { step, headline: "Il file PDF è danneggiato o non leggibile.", detail };
  }
  if (step === "save") {
    return { step, headline: `Salvataggio nella cartella non riuscito. ${saveSentence(result.message)}`, detail };
  }
  const saved = options.saveLocal ? " Il file protetto è già salvato nella cartella." : "";
  const guidance = mailGuidance(result.message) || "Controlla il destinatario e le impostazioni e-mail.";
  return { step, headline: `Invio per e-mail non riuscito.${saved} ${guidance}`, detail };
}
